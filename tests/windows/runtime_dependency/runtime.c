/* A runtime DLL that cannot load without the dependency DLL it imports, and that has no entry
 * point: loading it fails with ERROR_MOD_NOT_FOUND when the dependency is not found, and with
 * ERROR_PROC_NOT_FOUND from the launcher when it is. */
__declspec(dllimport) int qlmRuntimeDependency(void);

__declspec(dllexport) int qlmDependentRuntime(void) {
  return qlmRuntimeDependency();
}

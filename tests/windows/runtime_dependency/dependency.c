/* A DLL that the dependent runtime below imports; only where Windows finds it decides whether
 * that runtime loads. */
__declspec(dllexport) int qlmRuntimeDependency(void) {
  return 1;
}

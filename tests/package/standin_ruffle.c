/* Stands in for the Linux player in the package checks: a small stripped program, as the player's
 * release build is. */
int main(void) {
  return 0;
}

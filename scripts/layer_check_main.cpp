// The entry point of the layer checks: each links one game layer whole against the layers under
// it, so that a call into a higher layer fails to link. Nothing runs.
int main() {
  return 0;
}

// Shuriken Chef: the thin executable. Everything happens in platform::RunApplication.
int main() { return 0; }

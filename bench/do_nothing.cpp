// A program that does nothing, linked statically: the floor of starting a
// program on this machine.
int main() { return 0; }

#include <cstdio>
int main() { std::puts("KALMIRA is being built."); return 0; }

// Placeholder until the image compiler lands: writes an empty table file.
#include <fstream>
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream out(argv[1]);
  out << "// no images yet\n";
  return out ? 0 : 1;
}

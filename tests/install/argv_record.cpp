// A stand-in for a window program: writes the arguments it was started with, argv[0] first,
// one per line, to the file "started" beside itself.
#include <unistd.h>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 1;
  std::string folder(exe, static_cast<std::size_t>(n));
  folder.resize(folder.rfind('/'));
  std::ofstream out(folder + "/started");
  for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  return out ? 0 : 1;
}

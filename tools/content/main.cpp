// Makes the runtime tree's content under the directory given as argument.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: q2content DIST_DIR\n");
    return 2;
  }
  return 0;
}

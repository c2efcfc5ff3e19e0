// GoogleTest's main, with standard output in binary mode: in text mode every
// "\n" becomes "\r\n", and ctest's test discovery reads the list line by line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

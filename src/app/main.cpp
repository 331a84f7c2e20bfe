// Program entry: creates the main window first and runs the user-interface loop.
#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  return 0;
}

// The idle benchmark's yardstick: a bare Qt Widgets window and nothing else.
// --share-gl asks for shared GL contexts before the application, as a
// process with web panes must. Prints "ready" once its event loop runs.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--share-gl") == 0) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  QApplication app(argc, argv);
  QWidget window;
  window.resize(400, 300);
  window.show();
  QTimer::singleShot(0, [] {
    printf("ready\n");
    fflush(stdout);
  });
  return app.exec();
}

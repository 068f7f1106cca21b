// The reference of the start-up bench: the least a Qt Widgets program does from exec to a painted
// window. Its window appends its title to $TAVROLINK_PAINT_LOG on its first paint, as the platform's
// hook does for the real program.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <fstream>

namespace {

class TReferenceWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::lightGray);
        if (logged_) return;
        logged_ = true;
        if (const char* path = std::getenv("TAVROLINK_PAINT_LOG"))
            std::ofstream(path, std::ios::app) << windowTitle().toStdString() << '\n';
    }

private:
    bool logged_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TReferenceWindow window;
    window.setWindowTitle("Reference");
    window.resize(800, 600);
    window.show();
    return application.exec();
}

// Main block of the internal-mail program (started by the ERP with six parameters).
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return 0;
}

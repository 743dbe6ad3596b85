// A window test whose application folder carries a distributor's branding.
#pragma once

#include "window_fixture.h"

#include <QApplication>
#include <QIcon>
#include <QImage>

#include <filesystem>
#include <string>

namespace optiloom::test {

class BrandedWindowTest : public WindowTest {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        // The icon belongs to the application, which outlives each test.
        QApplication::setWindowIcon(QIcon());
    }

    // Writes "dbconfig.dat" with the given lines; "\r\n" ends each, as a distributor's editor writes them.
    void writeBranding(std::initializer_list<const char*> lines) {
        std::string text;
        for (const char* line : lines) {
            text += line;
            text += "\r\n";
        }
        dir.write("dbconfig.dat", text);
    }

    // Writes a picture of one colour in the application folder, in a format Qt's writer knows.
    std::filesystem::path writePicture(const std::string& name, int width, int height, const char* format,
                                       Qt::GlobalColor colour = Qt::red) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const std::filesystem::path file = dir.path() / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format)) << name;
        return file;
    }

    // Starts the program again on the application folder as it is now; errors of the earlier start are dropped.
    void restart() {
        errors.clear();
        messages.clear();
        openWindow();
    }
};

} // namespace optiloom::test

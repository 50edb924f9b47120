#pragma once
// One QGuiApplication for a test program (fonts need it); Qt picks the offscreen platform
// from QT_QPA_PLATFORM, which every test sets.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QGuiApplication::instance()) m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc{1};
    char m_name[8] = "test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

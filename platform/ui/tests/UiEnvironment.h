#pragma once
// The window layer started once for a test program (offscreen unless QT_QPA_PLATFORM says
// otherwise).
#include <gtest/gtest.h>

#include "platform/ui/Application.h"

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { vtn::ui::EnsureApplication(); }
};

inline auto* const g_uiEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

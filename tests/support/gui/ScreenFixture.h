#pragma once
#include "ShopFixture.h"
#include "platform/Prompter.h"

// A shop for screen tests: the ShopFixture with a ScriptedPrompter installed
// for as long as it lives, so no message box waits and every prompt is kept.
class ScreenFixture : public ShopFixture {
public:
    explicit ScreenFixture(const QDateTime& now = TestHome::defaultNow()) : ShopFixture(now) {}

    ScriptedPrompter prompts;  // made after the shop, gone before it
};

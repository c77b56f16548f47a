#pragma once
// Blocks the Super keys system-wide while switched on ("disablewinkey"), so that they open no
// desktop menu over the program; Alt+Super and every other key still pass.
class KeyboardHook
{
public:
    explicit KeyboardHook(bool enable = false);
    ~KeyboardHook();
    KeyboardHook(const KeyboardHook&) = delete;
    KeyboardHook& operator=(const KeyboardHook&) = delete;

    // On: true when the keys are blocked afterwards (also when they already were); false when
    // they cannot be (another program holds them, or no X11). Off: releases them; true.
    bool Enable(bool enable);
    bool IsEnabled() const { return m_installed; }

private:
    bool m_installed = false;
};

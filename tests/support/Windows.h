// The program's two windows for a test, made as main() makes them, and the editor's state in
// one check.
#pragma once

#include "base/Unit2.h"
#include "controls/ColorValue.h"
#include "editor/Unit1.h"

#include <QStringList>

#include <functional>

// Both windows, the main window first, reachable through Form1 and Form2 while they live.
struct Windows {
    TForm1 form1;
    TForm2 form2;

    Windows();

    // Shows the main window; true once it is exposed.
    bool show();
    // Shows the main window and makes it the active window, also where no window manager
    // would; true once it is.
    bool showActive();
    // Opens the base window with Ctrl+F; `act` runs while it is shown and must close it.
    void viewBase(const std::function<void()> &act);
};

// The code field, the three sliders, the three component fields and the preview, compared in
// that order; the first difference fails the test function and ends the check.
void expectEditorState(const TForm1 &form, const QString &code, int red, int green, int blue,
    const QStringList &fields, ColorValue preview);
// The same where the fields show the components and the preview is their colour.
void expectEditorState(const TForm1 &form, const QString &code, int red, int green, int blue);

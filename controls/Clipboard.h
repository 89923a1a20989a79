// Plain text onto the system clipboard.
#pragma once

#include <QString>

// Replaces everything the clipboard held, in every format, with `text` as plain text, the
// empty text included. On X11 the program then owns the clipboard and serves the text to
// other programs for as long as it runs. On Windows, where another program may hold the
// clipboard open, fails with "Cannot open clipboard" and leaves it as it was.
void copyPlainText(const QString &text);

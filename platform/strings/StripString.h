#pragma once
// Cleaning of names typed by the user (layer, model and image names): letters and digits are
// kept, with the extra characters the caller allows; everything else is dropped, and the result
// is cut to at most maxLen characters. upperCase turns the result to upper case.

#include <QString>

QString brvStripStringW(const QString& text, int maxLen, bool upperCase, const QString& extra);

#pragma once
// The small yellow window that shows the values of the chart point under the mouse. It never
// becomes active and never takes the focus from the chart.

#include <QWidget>

class QFrame;
class QLabel;

class TFormChartInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFormChartInfo(QWidget* owner = nullptr);

    // Sizes the window on the text (as wide as its widest line, as high as all of them) and
    // shows it at a screen position without activating it.
    void ShowText(const QString& text, const QPoint& screen);

    QFrame* Bevel2 = nullptr;
    QLabel* InfoText = nullptr;
};

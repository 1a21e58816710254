#include "app/ShellUtils.h"

#include "app/core/LangSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPolygon>

namespace {
TMainInfoSink& Sink()
{
    static TMainInfoSink sink;
    return sink;
}
QPointer<QWidget>& MainForm()
{
    static QPointer<QWidget> form;
    return form;
}
} // namespace

TMainInfoSink SetMainInfoSink(TMainInfoSink sink)
{
    TMainInfoSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

void AddMainInfoMessage(const QString& text, int kind)
{
    if (Sink().add)
        Sink().add(text, kind);
}

void ClearMainInfoMessages()
{
    if (Sink().clear)
        Sink().clear();
}

void ShowOnOffMessage(bool on)
{
    AddMainInfoMessage(on ? LoadLangString(414) : LoadLangString(416), INFO_PLAIN);
}

QByteArray EscapeIniText(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 32) {
            out += '%';
            out += static_cast<char>('0' + b / 10);
            out += static_cast<char>('0' + b % 10);
        } else {
            out += ch;
        }
    }
    return out;
}

QByteArray UnescapeIniText(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == '%' && i + 2 < n && digit(text[i + 1]) && digit(text[i + 2])) {
            out += static_cast<char>((text[i + 1] - '0') * 10 + (text[i + 2] - '0'));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString StripAmpersandsAndDots(const QString& text)
{
    QString out = text;
    out.remove(u'&');
    out.remove(u'.');
    return out;
}

QString GetNewProjectName()
{
    return LoadLangString(1005);
}

void SetAppMainForm(QWidget* form)
{
    MainForm() = form;
}

QWidget* GetAppMainForm()
{
    return MainForm().data();
}

bool IsFocusInsideControl(QWidget* form)
{
    QWidget* focused = QApplication::focusWidget();
    QWidget* mainForm = GetAppMainForm();
    if (!form || !focused || !mainForm)
        return false;
    for (QWidget* p = focused->parentWidget(); p; p = p->parentWidget()) {
        if (p == form)
            return true;
        if (p == mainForm)
            break;
    }
    return form == mainForm;
}

bool IsFocusInActiveMDIChild()
{
    QWidget* focused = QApplication::focusWidget();
    QWidget* mainForm = GetAppMainForm();
    if (!focused || !mainForm)
        return false;
    auto* area = mainForm->findChild<QMdiArea*>();
    QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
    QWidget* child = sub ? sub->widget() : nullptr;
    if (!child)
        return false;
    for (QWidget* p = focused->parentWidget(); p; p = p->parentWidget()) {
        if (p == child || p == sub)
            return true;
        if (p == mainForm)
            break;
    }
    return false;
}

void FillPolygonTranslucent(const TTranslucentPolygon& polygon)
{
    if (!polygon.dc || !polygon.points || polygon.count <= 0)
        return;
    const QColor color(polygon.color & 0xFF, (polygon.color >> 8) & 0xFF, (polygon.color >> 16) & 0xFF, 0x80);
    QPolygon points(polygon.count);
    for (int i = 0; i < polygon.count; ++i)
        points.setPoint(i, polygon.points[2 * i], polygon.points[2 * i + 1]);
    QPainter& p = *polygon.dc;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(points, Qt::OddEvenFill);
    p.restore();
}

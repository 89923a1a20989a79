// The screen straight from Windows: its device context, and the cursor.
#include "controls/NativeScreen.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace {

// The device context of the whole screen, obtained for one read and released however the
// read ends.
class ScreenDeviceContext {
public:
    ScreenDeviceContext()
        : m_dc(GetDC(nullptr))
    {
    }
    ~ScreenDeviceContext()
    {
        if (m_dc)
            ReleaseDC(nullptr, m_dc);
    }
    ScreenDeviceContext(const ScreenDeviceContext &) = delete;
    ScreenDeviceContext &operator=(const ScreenDeviceContext &) = delete;

    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

// GDI objects of one read, deleted with it.
template <typename Handle> class GdiObject {
public:
    explicit GdiObject(Handle handle)
        : m_handle(handle)
    {
    }
    ~GdiObject()
    {
        if (m_handle)
            DeleteObject(m_handle);
    }
    GdiObject(const GdiObject &) = delete;
    GdiObject &operator=(const GdiObject &) = delete;

    Handle get() const { return m_handle; }

private:
    Handle m_handle;
};

class MemoryDeviceContext {
public:
    explicit MemoryDeviceContext(HDC compatibleWith)
        : m_dc(CreateCompatibleDC(compatibleWith))
    {
    }
    ~MemoryDeviceContext()
    {
        if (m_dc)
            DeleteDC(m_dc);
    }
    MemoryDeviceContext(const MemoryDeviceContext &) = delete;
    MemoryDeviceContext &operator=(const MemoryDeviceContext &) = delete;

    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

QRgb toRgb(COLORREF color)
{
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The process is aware of each monitor's DPI (the manifest says so, and Qt asks for it where
// a program has none), so the screen's device context, the virtual screen's metrics and the
// cursor all count physical pixels, from the primary monitor's top left corner, as Qt's
// native coordinates do.
class ScreenOfWindows final : public NativeScreen {
public:
    QRect readableArea(const QRect &) override
    {
        return QRect(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    }

    QImage read(const QRect &area) override
    {
        const ScreenDeviceContext screen;
        if (!screen.get())
            return {};
        if (area.size() == QSize(1, 1))
            return pixel(screen.get(), area.topLeft());
        return block(screen.get(), area);
    }

    void movePointer(QPoint step) override
    {
        POINT position;
        if (GetCursorPos(&position))
            SetCursorPos(position.x + step.x(), position.y + step.y());
    }

    // Windows 10 2004 and later leave such a window out of every capture of the screen,
    // GetPixel() and BitBlt() from the screen's device context included; earlier ones refuse
    // the request.
    bool keepOutOfReads(QWidget &window) override
    {
        const auto handle = reinterpret_cast<HWND>(window.winId());
        DWORD affinity = WDA_NONE;
        if (GetWindowDisplayAffinity(handle, &affinity) && affinity == WDA_EXCLUDEFROMCAPTURE)
            return true;
        return SetWindowDisplayAffinity(handle, WDA_EXCLUDEFROMCAPTURE) != FALSE;
    }

private:
    // One pixel as GetPixel() gives it; CLR_INVALID where the screen has none to give.
    static QImage pixel(HDC screen, QPoint at)
    {
        const COLORREF color = GetPixel(screen, at.x(), at.y());
        if (color == CLR_INVALID)
            return {};
        QImage image(1, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, toRgb(color));
        return image;
    }

    // A block in one BitBlt() into a top-down DIB section of 32-bit pixels, whose bytes are
    // those of QImage::Format_RGB32.
    static QImage block(HDC screen, const QRect &area)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = area.width();
        info.bmiHeader.biHeight = -area.height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        const GdiObject<HBITMAP> bitmap(
            CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        const MemoryDeviceContext memory(screen);
        if (!bitmap.get() || !bits || !memory.get())
            return {};
        const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
        // CAPTUREBLT: layered windows too, as the screen shows them.
        const bool copied = BitBlt(memory.get(), 0, 0, area.width(), area.height(), screen,
                                area.x(), area.y(), SRCCOPY | CAPTUREBLT)
            != FALSE;
        GdiFlush();
        SelectObject(memory.get(), previous);
        if (!copied)
            return {};
        QImage image(area.size(), QImage::Format_RGB32);
        const auto *source = static_cast<const uchar *>(bits);
        const qsizetype line = qsizetype(area.width()) * 4;
        for (int row = 0; row < area.height(); ++row) {
            auto *target = reinterpret_cast<QRgb *>(image.scanLine(row));
            const auto *from = reinterpret_cast<const quint32 *>(source + row * line);
            for (int column = 0; column < area.width(); ++column)
                target[column] = 0xFF000000u | from[column];
        }
        return image;
    }
};

} // namespace

std::unique_ptr<NativeScreen> NativeScreen::open()
{
    // Qt's screens are those of Windows only on its windows platform.
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return nullptr;
    return std::make_unique<ScreenOfWindows>();
}

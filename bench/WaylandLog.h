#pragma once
// What the Wayland benchmarks share: libwayland's WAYLAND_DEBUG log, kept by the program for
// itself, and its stamps, on the real-time clock in microseconds kept to 32 bits.

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

constexpr quint64 StampRange = quint64(1) << 32;

inline quint64 stampNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return (quint64(now.tv_sec) * 1000000 + quint64(now.tv_nsec) / 1000) % StampRange;
}

// Microseconds from `from` to `to`, across the stamps' wrap.
inline quint64 between(quint64 from, quint64 to)
{
    return (to + StampRange - from) % StampRange;
}

// Standard error goes to a file of the program's from start() on, with libwayland's log of
// every request and event; the program's own messages go to the console it had.
class WaylandLog {
public:
    explicit WaylandLog(const char *program)
        : m_program(program)
    {
    }

    // Before the application connects to the compositor.
    bool start()
    {
        if (!m_file.open())
            return false;
        m_console = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
        qputenv("WAYLAND_DEBUG", "client");
        return true;
    }

    // Prints a failure on the console; main's exit code.
    int complain(const char *text) const
    {
        dprintf(m_console, "%s: %s\n", m_program, text);
        return 1;
    }

    QString read()
    {
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    const char *m_program;
    QTemporaryFile m_file;
    int m_console = STDERR_FILENO;
};

// The stamps of the commits of the surface whose toplevel has the title `title`.
inline std::vector<quint64> commitStamps(const QString &log, const QString &title)
{
    // -> xdg_wm_base@3.get_xdg_surface(new id xdg_surface@20, wl_surface@18)
    // -> xdg_surface@20.get_toplevel(new id xdg_toplevel@21)
    // -> xdg_toplevel@21.set_title("Tintora 1.6")
    static const QRegularExpression surfaceOf(
        QStringLiteral(R"(get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))"));
    static const QRegularExpression toplevelOf(
        QStringLiteral(R"(xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\))"));
    QHash<QString, QString> surfaces;  // xdg_surface -> wl_surface
    QHash<QString, QString> toplevels; // xdg_toplevel -> wl_surface
    for (const auto &match : surfaceOf.globalMatch(log))
        surfaces.insert(match.captured(1), match.captured(2));
    for (const auto &match : toplevelOf.globalMatch(log))
        toplevels.insert(match.captured(2), surfaces.value(match.captured(1)));
    const QRegularExpression titled(QStringLiteral(R"(xdg_toplevel@(\d+)\.set_title\("%1"\))")
                                        .arg(QRegularExpression::escape(title)));
    const QString surface = toplevels.value(titled.match(log).captured(1));
    std::vector<quint64> stamps;
    if (surface.isEmpty())
        return stamps;
    const QRegularExpression commit(
        QStringLiteral(R"(^\[\s*(\d+)\.(\d{3})\]\s+->\s+wl_surface@%1\.commit\(\))").arg(surface),
        QRegularExpression::MultilineOption);
    for (const auto &match : commit.globalMatch(log))
        stamps.push_back(match.captured(1).toULongLong() * 1000 + match.captured(2).toULongLong());
    return stamps;
}

// The resources the Windows program carries, read back through Windows itself: this suite is
// linked with the same resource objects as the program.
#include "editor/Glyphs.h"
#include "editor/Version.h"

#include <QImage>
#include <QScopeGuard>
#include <QTest>
#include <QXmlStreamReader>

#include <windows.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The version resource of this executable, whole.
std::vector<char> ownVersionInfo()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return {};
    DWORD ignored = 0;
    std::vector<char> info(GetFileVersionInfoSizeW(path, &ignored));
    if (info.empty() || !GetFileVersionInfoW(path, 0, DWORD(info.size()), info.data()))
        return {};
    return info;
}

// The text of the first element of this name in the manifest this executable carries.
QString ownManifestText(QStringView namespaceUri, QStringView name)
{
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
    const HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    if (!loaded)
        return {};
    QXmlStreamReader manifest(
        QByteArray::fromRawData(static_cast<const char *>(LockResource(loaded)),
            qsizetype(SizeofResource(nullptr, resource))));
    while (!manifest.atEnd()) {
        if (manifest.readNext() == QXmlStreamReader::StartElement
            && manifest.namespaceUri() == namespaceUri && manifest.name() == name)
            return manifest.readElementText();
    }
    return {};
}

// Wine names itself in an export of its ntdll.dll.
bool runsUnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace

class tst_ResourcesWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void manifestAsksForPerMonitorAwarenessV2()
    {
        QCOMPARE(ownManifestText(
                     u"http://schemas.microsoft.com/SMI/2016/WindowsSettings", u"dpiAwareness"),
            u"PerMonitorV2, PerMonitor"_s);
        // What Windows before 10, 1607, reads instead: per monitor.
        QCOMPARE(
            ownManifestText(u"http://schemas.microsoft.com/SMI/2005/WindowsSettings", u"dpiAware"),
            u"true/pm"_s);
    }

    // Before anything of Qt's GUI runs, which sets the awareness itself: this is the manifest's.
    void processIsPerMonitorAwareV2()
    {
        const DPI_AWARENESS_CONTEXT context = GetThreadDpiAwarenessContext();
        QCOMPARE(GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
        // Wine 8 makes every process per-monitor aware in version 1, whatever its manifest says;
        // the manifest's own words are checked above.
        if (!runsUnderWine())
            QVERIFY(
                AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    }

    // The process's activation context sends comctl32.dll to version 6 of the common controls.
    // (Asked instead, Wine's version 6 DLL gives 5 as its version from DllGetVersion.)
    void manifestAsksForCommonControls6()
    {
        ACTCTX_SECTION_KEYED_DATA redirection {};
        redirection.cbSize = sizeof redirection;
        QVERIFY(FindActCtxSectionStringW(FIND_ACTCTX_SECTION_KEY_RETURN_HACTCTX, nullptr,
            ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &redirection));
        const auto release = qScopeGuard([&] { ReleaseActCtx(redirection.hActCtx); });
        DWORD index = redirection.ulAssemblyRosterIndex;
        SIZE_T size = 0;
        QueryActCtxW(0, redirection.hActCtx, &index, AssemblyDetailedInformationInActivationContext,
            nullptr, 0, &size);
        std::vector<char> buffer(size);
        QVERIFY(QueryActCtxW(0, redirection.hActCtx, &index,
            AssemblyDetailedInformationInActivationContext, buffer.data(), size, &size));
        const auto *assembly
            = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION *>(
                buffer.data());
        // Name first, then the attributes in any order: type="win32",version="6.0.2600.2982",...
        const QString identity
            = QString::fromWCharArray(assembly->lpAssemblyEncodedAssemblyIdentity,
                assembly->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
        QVERIFY2(identity.startsWith(u"Microsoft.Windows.Common-Controls,"_s, Qt::CaseInsensitive),
            qPrintable(identity));
        QVERIFY2(identity.contains(u"version=\"6."_s), qPrintable(identity));
    }

    void iconResourceIsTheWindowIcon_data()
    {
        QTest::addColumn<int>("side");
        for (int side : { 16, 20, 24, 32, 40, 48, 64, 256 })
            QTest::addRow("%d pixels", side) << side;
    }

    void iconResourceIsTheWindowIcon()
    {
        QFETCH(int, side);
        const auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
            MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
        QVERIFY(icon);
        const QImage image = QImage::fromHICON(icon);
        DestroyIcon(icon);
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
            programIconImage(side).convertToFormat(QImage::Format_ARGB32));
    }

    void versionResourceIsTheProjectVersion()
    {
        std::vector<char> info = ownVersionInfo();
        QVERIFY(!info.empty());
        void *value = nullptr;
        UINT size = 0;
        QVERIFY(VerQueryValueW(info.data(), L"\\", &value, &size));
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        const QList<QStringView> numbers = QStringView(u"" TINTORA_VERSION ".0.0").split(u'.');
        QCOMPARE(HIWORD(fixed->dwFileVersionMS), numbers[0].toUInt());
        QCOMPARE(LOWORD(fixed->dwFileVersionMS), numbers[1].toUInt());
        QCOMPARE(HIWORD(fixed->dwFileVersionLS), numbers[2].toUInt());
        QCOMPARE(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));

        for (const wchar_t *name : { L"FileVersion", L"ProductVersion" }) {
            const QString query = u"\\StringFileInfo\\041904B0\\"_s + QString::fromWCharArray(name);
            QVERIFY(VerQueryValueW(
                info.data(), reinterpret_cast<const wchar_t *>(query.utf16()), &value, &size));
            QCOMPARE(QString::fromWCharArray(static_cast<const wchar_t *>(value)),
                QStringLiteral(TINTORA_VERSION));
        }
    }
};

QTEST_APPLESS_MAIN(tst_ResourcesWin)
#include "tst_resources_win.moc"

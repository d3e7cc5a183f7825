// The Windows main window with a recording desktop and a stand-in uploader (under Wine in CI).

#include "ui/win32/TForm1.h"

#include <commctrl.h>
#include <dlgs.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/JpegCodec.h"
#include "imaging/JpegTestFiles.h"
#include "job/LogLabel.h"
#include "support/FakePlatform.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "ui/win32/DpiScale.h"

namespace bildheber {
namespace {

std::string utf8PathOf(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A drop as the shell hands it to a window: a DROPFILES block with the wide paths after it.
HDROP dropOf(const std::vector<std::filesystem::path>& files) {
    std::wstring names;
    for (const auto& file : files) {
        names += file.wstring() + L'\0';
    }
    names += L'\0';
    const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

using WindowTest = std::function<bool(HWND)>;

struct WindowSearch {
    const WindowTest& matches;
    HWND found = nullptr;
};

BOOL CALLBACK stopAtMatch(HWND candidate, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (!search->matches(candidate)) {
        return TRUE;
    }
    search->found = candidate;
    return FALSE;
}

// The first child window of `window` that `matches`; nullptr for none.
HWND childWhere(HWND window, const WindowTest& matches) {
    WindowSearch search{matches};
    EnumChildWindows(window, stopAtMatch, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring textOf(HWND window) {
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

HWND childOfClass(HWND window, const wchar_t* windowClass) {
    return childWhere(window, [&](HWND child) { return classOf(child) == windowClass; });
}

HWND childWithText(HWND window, const std::wstring& text) {
    return childWhere(window, [&](HWND child) { return textOf(child) == text; });
}

// The window's hint window: the tool-tip window it owns.
HWND hintWindowOf(HWND window) {
    const WindowTest ownedHints = [window](HWND candidate) {
        return classOf(candidate) == TOOLTIPS_CLASSW && GetWindow(candidate, GW_OWNER) == window;
    };
    WindowSearch search{ownedHints};
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), stopAtMatch,
                      reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text the hint window shows now; empty when it is hidden.
std::wstring hintShown(HWND hints) {
    if (!IsWindowVisible(hints)) {
        return {};
    }
    std::wstring text(1024, L'\0');
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = text.data();
    if (!SendMessageW(hints, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
        return {};
    }
    return text.c_str();
}

std::string page(const std::string& code) {
    return "<html><input id=\"codebbs\" value=\"" + code + "\"></html>";
}

class Win32WindowTest : public ::testing::Test {
  protected:
    Win32WindowTest() { form.show(SW_SHOWNOACTIVATE); }

    test::TempDir folder;
    // The program "installed" in the test's folder, so that its log lies there.
    test::FakePlatform platform{utf8PathOf(folder.path() / "bildheber.exe")};
    std::vector<std::string> sent;  // the paths the uploader was given, in order
    win32::TForm1 form{platform, [this](std::string_view path, std::string_view, ExpiryChoice) {
                           sent.emplace_back(path);
                           return page("[URL=https://x/" + std::to_string(sent.size()) +
                                       "][IMG]https://x/i.jpg[/IMG][/URL]");
                       }};
};

TEST_F(Win32WindowTest, ADropOnThePicturePanelQueuesTheFilesInOrder) {
    const auto first = folder.path() / "b.jpg";
    const auto second = folder.path() / "\u03A9mega.jpg";
    test::writeJpegFile(first);
    test::writeJpegFile(second);
    form.FormCreate({});

    const HWND panel = FindWindowExW(form.window(), nullptr, L"BildheberPanel", nullptr);
    ASSERT_NE(panel, nullptr);  // the control panel; the drop panel comes after it
    const HWND dropPanel = FindWindowExW(form.window(), panel, L"BildheberPanel", nullptr);
    ASSERT_NE(dropPanel, nullptr);
    PostMessageW(dropPanel, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({first, second})), 0);
    form.processPendingEvents();

    ASSERT_EQ(form.job().queue().size(), 2u);
    EXPECT_EQ(form.job().queue()[0].path, utf8PathOf(first));
    EXPECT_EQ(form.job().queue()[1].path, utf8PathOf(second));
    EXPECT_EQ(form.expiryChoice(), ExpiryChoice::Never);
}

TEST_F(Win32WindowTest, AClickOnHochladenUploadsTheQueueAndPutsTheCodesOnTheClipboard) {
    const auto photo = folder.path() / "a.jpg";
    test::writeJpegFile(photo, 2048, 1536);
    form.FormCreate({utf8PathOf(photo), utf8PathOf(photo)});
    // The button is found by its text, as a user finds it.
    const HWND button = childWithText(form.window(), L"Hochladen");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowEnabled(button));
    SendMessageW(button, BM_CLICK, 0, 0);

    EXPECT_EQ(sent, (std::vector<std::string>{utf8PathOf(photo), utf8PathOf(photo)}));
    ASSERT_EQ(platform.clipboardTexts.size(), 1u);
    EXPECT_EQ(platform.clipboardTexts[0],
              "[URL=https://x/1][IMG]https://x/i.jpg[/IMG][/URL]\r\n"
              "[URL=https://x/2][IMG]https://x/i.jpg[/IMG][/URL]\r\n");
    EXPECT_EQ(form.job().queue()[1].state, EntryState::Done);
}

// A photo stored sideways with its orientation tag is listed and previewed as everyone sees it.
TEST_F(Win32WindowTest, ListsAndPreviewsATurnedPhotoAsSeen) {
    const auto photo = folder.path() / "turned.jpg";
    test::writeJpegFile(photo, 400, 300);
    test::writeBinaryFile(photo, test::withExifOrientation(test::readBinaryFile(photo), 6));
    form.FormCreate({utf8PathOf(photo)});

    const HWND list = childOfClass(form.window(), WC_LISTVIEWW);
    ASSERT_NE(list, nullptr);
    wchar_t pixels[32] = {};
    LVITEMW cell{};
    cell.iSubItem = 2;
    cell.pszText = pixels;
    cell.cchTextMax = 32;
    SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cell));
    EXPECT_EQ(std::wstring(pixels), L"300x400");
    const PixelSize previewed = form.loadPreview(utf8PathOf(photo));
    EXPECT_EQ(previewed.width, 300);
    EXPECT_EQ(previewed.height, 400);
}

// The pointer rests on a point of `control` for `rest`; the window handles its messages meanwhile.
void restPointerOn(win32::TForm1& form, HWND control, POINT inside,
                   std::chrono::milliseconds rest) {
    MapWindowPoints(control, nullptr, &inside, 1);
    SetCursorPos(inside.x, inside.y);
    const auto until = std::chrono::steady_clock::now() + rest;
    while (std::chrono::steady_clock::now() < until) {
        form.processPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Hints come after the pointer has rested for half a second, on disabled buttons too, and on
// the expiry group's frame and choices alike; they stay for ten seconds.
TEST_F(Win32WindowTest, HintsAppearAfterHalfASecondAlsoOnDisabledButtons) {
    form.FormCreate({});
    const HWND removeOne = childWithText(form.window(), L"Bild entfernen");
    const HWND group = childWithText(form.window(), L"Verfallsdatum");
    const HWND firstChoice = childWithText(form.window(), L"Nie");
    ASSERT_NE(removeOne, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(firstChoice, nullptr);
    ASSERT_FALSE(IsWindowEnabled(removeOne));
    const HWND hints = hintWindowOf(form.window());
    ASSERT_NE(hints, nullptr);
    const std::wstring expiryHint = L"Deine Daten geh\u00F6ren Dir.\r\nWenn Du nicht willst";

    restPointerOn(form, removeOne, POINT{20, 10}, std::chrono::milliseconds(200));
    EXPECT_EQ(hintShown(hints), L"") << "not before half a second";
    restPointerOn(form, removeOne, POINT{21, 10}, std::chrono::milliseconds(900));
    EXPECT_EQ(hintShown(hints),
              L"Bild aus der Liste der hochzuladenden Dateien l\u00F6schen (nicht auf dem Server)");
    restPointerOn(form, group, POINT{60, 5}, std::chrono::milliseconds(900));
    EXPECT_EQ(hintShown(hints).find(expiryHint), 0u);
    restPointerOn(form, firstChoice, POINT{30, 5}, std::chrono::milliseconds(900));
    EXPECT_EQ(hintShown(hints).find(expiryHint), 0u);

    EXPECT_EQ(SendMessageW(hints, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    EXPECT_EQ(SendMessageW(hints, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 10000);
}

// The arrow keys move among the expiry choices and choose the one they reach, round from the
// last to the first and back, as in any group of radio buttons.
TEST_F(Win32WindowTest, ArrowKeysGoRoundTheExpiryChoices) {
    form.FormCreate({});
    const HWND choices[] = {childWithText(form.window(), L"Nie"),
                            childWithText(form.window(), L"12 Monate"),
                            childWithText(form.window(), L"6 Wochen")};
    for (const HWND choice : choices) {
        ASSERT_NE(choice, nullptr);
    }
    struct Case {
        int from;
        WPARAM key;
        int to;
    } cases[] = {{0, VK_DOWN, 1}, {1, VK_DOWN, 2}, {2, VK_DOWN, 0}, {0, VK_UP, 2}, {2, VK_UP, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        SendMessageW(choices[c.from], BM_CLICK, 0, 0);
        SetFocus(choices[c.from]);
        PostMessageW(choices[c.from], WM_KEYDOWN, c.key, 0);
        PostMessageW(choices[c.from], WM_KEYUP, c.key, 0);
        form.processPendingEvents();
        EXPECT_EQ(GetFocus(), choices[c.to]);
        EXPECT_EQ(form.expiryChoice(), static_cast<ExpiryChoice>(c.to));
    }
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kPanelYellow = RGB(255, 255, 128);

// The colour a control shows at a point of its client area, once its pending paints are done.
COLORREF shownColour(HWND control, int x, int y) {
    UpdateWindow(control);
    const HDC dc = GetDC(control);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(control, dc);
    return colour;
}

// Whether any pixel of the control's area is near black (text drawn in black).
bool showsBlackIn(HWND control, RECT area) {
    UpdateWindow(control);
    const HDC dc = GetDC(control);
    bool found = false;
    for (int y = area.top; y < area.bottom && !found; ++y) {
        for (int x = area.left; x < area.right && !found; ++x) {
            const COLORREF colour = GetPixel(dc, x, y);
            found = colour != CLR_INVALID && GetRValue(colour) < 100 && GetGValue(colour) < 100 &&
                    GetBValue(colour) < 100;
        }
    }
    ReleaseDC(control, dc);
    return found;
}

RECT clientOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

// A stretched picture is repainted at its new scale whenever the window gets a new size, larger
// or smaller, with the panel around it.
TEST_F(Win32WindowTest, ThePreviewRescalesAStretchedPictureWithTheWindow) {
    form.FormCreate({});
    SetWindowPos(form.window(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HWND preview = childOfClass(form.window(), L"BildheberPreview");
    ASSERT_NE(preview, nullptr);
    form.setPreviewPicture(test::redAndBlue(40, 30));
    form.setPreviewStretch(true);
    form.processPendingEvents();
    RECT window{};
    GetWindowRect(form.window(), &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;

    struct Case {
        const char* what;
        int width;
        int height;
    } cases[] = {
        {"at first", width, height},
        {"wider", width + 400, height},
        {"lower", width + 400, height - 200},
        {"as at first again", width, height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowPos(form.window(), nullptr, 0, 0, c.width, c.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        form.processPendingEvents();
        const RECT area = clientOf(preview);
        // Four by three: as high as the preview, or as wide, and centred.
        const int pictureWidth = std::min<int>(area.right, area.bottom * 4 / 3);
        const int left = (area.right - pictureWidth) / 2;
        const int middle = area.bottom / 2;
        EXPECT_EQ(shownColour(preview, left + pictureWidth / 8, middle), kRed);
        EXPECT_EQ(shownColour(preview, left + pictureWidth * 7 / 8, middle), kBlue);
        if (left > 4) {
            EXPECT_EQ(shownColour(preview, left / 2, middle), kPanelYellow);
            EXPECT_EQ(shownColour(preview, area.right - left / 2, middle), kPanelYellow);
        }
    }
}

// A picture shown before the job has decided on stretching, a clipboard capture, fills the
// panel as in the Qt window.
TEST_F(Win32WindowTest, APictureShownBeforeTheJobDecidesIsStretched) {
    form.FormCreate({});
    const HWND preview = childOfClass(form.window(), L"BildheberPreview");
    ASSERT_NE(preview, nullptr);
    form.setPreviewPicture(test::redAndBlue(40, 30));
    form.processPendingEvents();
    const RECT area = clientOf(preview);  // four by three, as the picture
    EXPECT_EQ(shownColour(preview, area.right / 8, area.bottom / 2), kRed);
    EXPECT_EQ(shownColour(preview, area.right * 7 / 8, area.bottom / 2), kBlue);
}

// As in the Qt window, the drop panel's caption shows on either side of a small picture.
TEST_F(Win32WindowTest, TheCaptionShowsBesideASmallPictureAtItsNaturalSize) {
    form.FormCreate({});
    const HWND preview = childOfClass(form.window(), L"BildheberPreview");
    ASSERT_NE(preview, nullptr);
    form.setPreviewPicture(test::redAndBlue(40, 30));
    form.setPreviewStretch(false);
    form.processPendingEvents();
    const RECT area = clientOf(preview);
    const int centre = area.right / 2;
    const int middle = area.bottom / 2;

    EXPECT_EQ(shownColour(preview, centre - 10, middle), kRed);
    EXPECT_EQ(shownColour(preview, centre + 10, middle), kBlue);
    EXPECT_TRUE(showsBlackIn(preview, RECT{0, middle - 8, centre - 25, middle + 8}));
    EXPECT_TRUE(showsBlackIn(preview, RECT{centre + 25, middle - 8, area.right, middle + 8}));
}

// A queued photo is previewed upright, decoded when the preview paints it.
TEST_F(Win32WindowTest, PreviewsAQueuedPhotoUprightWhenItPaints) {
    const auto photo = folder.path() / "turned.jpg";
    // Stored sideways, 64 x 48: its stored left half, red, is its top as seen.
    test::writeBinaryFile(
        photo, test::withExifOrientation(encodeJpeg(test::redAndBlue(64, 48), false), 6));
    form.FormCreate({utf8PathOf(photo)});
    ASSERT_EQ(form.job().queue().size(), 1u);
    form.processPendingEvents();

    const HWND preview = childOfClass(form.window(), L"BildheberPreview");
    ASSERT_NE(preview, nullptr);
    const RECT area = clientOf(preview);
    const COLORREF top = shownColour(preview, area.right / 2, area.bottom / 2 - 16);
    const COLORREF bottom = shownColour(preview, area.right / 2, area.bottom / 2 + 16);
    EXPECT_GT(GetRValue(top), 200);
    EXPECT_LT(GetBValue(top), 60);
    EXPECT_GT(GetBValue(bottom), 200);
    EXPECT_LT(GetRValue(bottom), 60);
}

// The labels that link (the log file, the version) turn black while the pointer is over them,
// from their grey, as in the Qt window.
TEST_F(Win32WindowTest, LinkLabelsTurnBlackUnderThePointer) {
    form.FormCreate({});
    const HWND versionLabel = childWithText(form.window(), L"V3.2 \u00A9 Korvan 2014");
    const HWND logLabel = childWhere(
        form.window(), [](HWND child) { return textOf(child).starts_with(L"Logfile: "); });
    const HWND preview = childOfClass(form.window(), L"BildheberPreview");
    for (const HWND label : {versionLabel, logLabel}) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(textOf(label));
        const RECT area = clientOf(label);
        restPointerOn(form, preview, POINT{100, 100}, std::chrono::milliseconds(200));
        EXPECT_FALSE(showsBlackIn(label, area)) << "grey while the pointer is elsewhere";
        restPointerOn(form, label, POINT{area.right - 3, area.bottom / 2},
                      std::chrono::milliseconds(200));
        EXPECT_TRUE(showsBlackIn(label, area)) << "black under the pointer";
        restPointerOn(form, preview, POINT{100, 100}, std::chrono::milliseconds(300));
        EXPECT_FALSE(showsBlackIn(label, area)) << "grey again once the pointer has left";
    }
}

// The colours a control shows in its area, row by row.
std::vector<COLORREF> shownPixels(HWND control, RECT area) {
    UpdateWindow(control);
    const HDC dc = GetDC(control);
    std::vector<COLORREF> pixels;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            pixels.push_back(GetPixel(dc, x, y));
        }
    }
    ReleaseDC(control, dc);
    return pixels;
}

// A log path too long for the label shows its end, the file's name, at the label's right edge.
TEST_F(Win32WindowTest, ALongLogPathShowsItsFileNameAtTheRightEdge) {
    form.FormCreate({});
    const HWND logLabel = childWhere(
        form.window(), [](HWND child) { return textOf(child).starts_with(L"Logfile: "); });
    ASSERT_NE(logLabel, nullptr);
    const RECT area = clientOf(logLabel);
    const RECT end{area.right - 80, area.top, area.right, area.bottom};
    const std::string folder =
        "C:\\Users\\Anna Maria Beispiel\\Eigene Dateien\\Programme und Werkzeuge\\Bildheber "
        "Version 3.2 mit allem Drum und Dran\\noch ein Ordner mit langem Namen\\und noch einer";

    form.showLogLabel(LogLabel{folder + "\\bildheber_log.txt"});
    const std::vector<COLORREF> shown = shownPixels(logLabel, end);
    SetWindowTextW(logLabel, L"bildheber_log.txt");
    const std::vector<COLORREF> fileNameOnly = shownPixels(logLabel, end);

    EXPECT_TRUE(shown == fileNameOnly) << "the label's right end shows the file's name";
    EXPECT_NE(std::count(shown.begin(), shown.end(), shown.front()),
              static_cast<std::ptrdiff_t>(shown.size()))
        << "text, not only background";
}

// The visible dialog window of the thread of `owner` that `owner` owns and that `matches`,
// waited for up to five seconds; nullptr for none.
HWND ownedDialogWhere(HWND owner, const WindowTest& matches) {
    const WindowTest dialog = [&](HWND candidate) {
        return classOf(candidate) == L"#32770" && GetWindow(candidate, GW_OWNER) == owner &&
               IsWindowVisible(candidate) && matches(candidate);
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        WindowSearch search{dialog};
        EnumThreadWindows(GetWindowThreadProcessId(owner, nullptr), stopAtMatch,
                          reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

void pressOk(HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// A name typed into the file dialog that names no file is the job's to report, as on Linux:
// the dialog hands it over instead of refusing it.
TEST_F(Win32WindowTest, AMissingNameTypedInTheFileDialogGetsTheJobsNotice) {
    form.FormCreate({});
    const auto missing = folder.path() / "fehlt.jpg";
    std::wstring notice;
    std::thread user([&] {
        const HWND dialog = ownedDialogWhere(form.window(), [](HWND) { return true; });
        if (dialog == nullptr) {
            return;
        }
        const HWND name = GetDlgItem(dialog, GetDlgItem(dialog, edt1) ? edt1 : cmb13);
        SetWindowTextW(name, missing.wstring().c_str());
        pressOk(dialog);
        const HWND box = ownedDialogWhere(form.window(), [dialog](HWND candidate) {
            return candidate != dialog && childOfClass(candidate, L"Edit") == nullptr;
        });
        if (box != nullptr) {
            notice = textOf(childWhere(box, [](HWND child) { return textOf(child).size() > 8; }));
            pressOk(box);
        } else if (IsWindow(dialog)) {  // the dialog refused the name: end it, to fail the test
            const HWND refusal = ownedDialogWhere(dialog, [](HWND) { return true; });
            pressOk(refusal);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    SendMessageW(form.window(), WM_COMMAND, GetMenuItemID(GetMenu(form.window()), 0), 0);
    user.join();

    EXPECT_NE(notice.find(L"fehlt.jpg"), std::wstring::npos) << "the job's notice names the file";
    EXPECT_TRUE(form.job().queue().empty());
}

// An upload that takes a while on the worker thread: meanwhile the window repaints and answers
// other threads, and a drop waits until the picture has been sent.
TEST(Win32WindowExchangeTest, TheWindowPaintsDuringAnExchangeAndADropMadeThenWaits) {
    test::TempDir folder;
    test::FakePlatform platform{utf8PathOf(folder.path() / "bildheber.exe")};
    const auto queued = folder.path() / "a.jpg";
    const auto late = folder.path() / "b.jpg";
    test::writeJpegFile(queued);
    test::writeJpegFile(late);
    HWND list = nullptr;
    HWND dropPanel = nullptr;
    std::atomic<bool> repainted = false;
    std::atomic<int> rowsWhileSending = -1;
    win32::TForm1 form(platform, [&](std::string_view, std::string_view, ExpiryChoice) {
        // On the worker thread: only window calls, which Windows hands to the window's thread.
        InvalidateRect(list, nullptr, TRUE);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (GetUpdateRect(list, nullptr, FALSE) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        repainted = !GetUpdateRect(list, nullptr, FALSE);
        PostMessageW(dropPanel, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({late})), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        DWORD_PTR rows = 0;  // asked across threads: answered only by a window that keeps going
        if (SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 2000, &rows)) {
            rowsWhileSending = static_cast<int>(rows);
        }
        return page("[URL=https://x/1][IMG]https://x/i.jpg[/IMG][/URL]");
    });
    form.show(SW_SHOWNOACTIVATE);
    list = childOfClass(form.window(), WC_LISTVIEWW);
    const HWND controlPanel = FindWindowExW(form.window(), nullptr, L"BildheberPanel", nullptr);
    dropPanel = FindWindowExW(form.window(), controlPanel, L"BildheberPanel", nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(dropPanel, nullptr);
    form.FormCreate({utf8PathOf(queued)});
    form.processPendingEvents();

    form.job().ButtonsendClick();

    EXPECT_TRUE(repainted) << "the window must paint while a picture is sent";
    EXPECT_EQ(rowsWhileSending, 1) << "the drop must wait while the picture is sent";
    form.processPendingEvents();  // the message loop after the run
    ASSERT_EQ(form.job().queue().size(), 2u);
    EXPECT_EQ(form.job().queue()[0].state, EntryState::Done);
    EXPECT_EQ(form.job().queue()[1].path, utf8PathOf(late));
    // not part of the run that was going on
    EXPECT_EQ(form.job().queue()[1].state, EntryState::Queued);
}

// The window at the DPI of its monitor: tools/test-windows.sh runs these at 96, 120, 144 and
// 192 DPI (Wine's LogPixels).
class Win32DpiTest : public Win32WindowTest {
  protected:
    DpiScale scale = dpiScaleOf(form.window());

    // The text's size in the control's own font.
    static SIZE extentOf(HWND control) {
        const std::wstring text = textOf(control);
        const HDC dc = GetDC(control);
        const HGDIOBJ previous =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, previous);
        ReleaseDC(control, dc);
        return size;
    }
};

// The client area is the form's 802 x 851 at the window's DPI where the monitor's work area has
// room for it; where it has not, the window takes the work area's height (and width) and the
// controls keep their scaled places.
TEST_F(Win32DpiTest, TheClientAreaIsTheFormScaledByTheDpiOrAsMuchAsFits) {
    RecordProperty("dpi", static_cast<int>(scale.dpi));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form.window(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const SIZE wanted = windowSizeForClient(form.window(), scale(802), scale(851), scale.dpi);
    RECT window{};
    GetWindowRect(form.window(), &window);
    RECT client{};
    GetClientRect(form.window(), &client);

    if (wanted.cx <= work.right - work.left && wanted.cy <= work.bottom - work.top) {
        EXPECT_EQ(client.right, scale(802));
        EXPECT_EQ(client.bottom, scale(851));
    } else {
        EXPECT_EQ(window.bottom - window.top, std::min<LONG>(wanted.cy, work.bottom - work.top));
    }
    EXPECT_TRUE(window.left >= work.left && window.top >= work.top && window.right <= work.right &&
                window.bottom <= work.bottom)
        << "the window lies on its monitor's work area";
    const HWND send = childWithText(form.window(), L"Hochladen");
    ASSERT_NE(send, nullptr);
    RECT place{};
    GetWindowRect(send, &place);
    MapWindowPoints(nullptr, form.window(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, scale(7));  // the control panel keeps its place
    EXPECT_EQ(place.right - place.left, scale(138));
}

// Moved to a monitor of another DPI, the window takes the rectangle the system suggests and
// scales its controls, fonts and columns (the user's column widths kept on the new scale).
TEST_F(Win32DpiTest, OnAMonitorOfAnotherDpiTheWindowRescalesItself) {
    form.initListView();
    const HWND list = childOfClass(form.window(), WC_LISTVIEWW);
    ListView_SetColumnWidth(list, 1, scale(100));  // widened by the user
    const UINT other = scale.dpi * 3 / 2;
    const DpiScale next{other};
    RECT suggested{10, 20, 10 + 640, 20 + 480};  // on every test screen
    SendMessageW(form.window(), WM_DPICHANGED, MAKEWPARAM(other, other),
                 reinterpret_cast<LPARAM>(&suggested));

    RECT window{};
    GetWindowRect(form.window(), &window);
    EXPECT_EQ(window.right - window.left, 640);
    EXPECT_EQ(window.bottom - window.top, 480);
    const HWND send = childWithText(form.window(), L"Hochladen");
    RECT place{};
    GetWindowRect(send, &place);
    EXPECT_EQ(place.right - place.left, next(138));
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(send, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -MulDiv(8, static_cast<int>(other), 72));
    EXPECT_EQ(ListView_GetColumnWidth(list, 0), next(300));
    EXPECT_EQ(ListView_GetColumnWidth(list, 1), MulDiv(scale(100), 3, 2));
}

// Every label, button, choice and frame shows its whole text at this DPI: the text's extent in
// the control's font lies inside the control (with the room a button's edge, a choice's circle
// and a frame's corners take).
TEST_F(Win32DpiTest, EveryTextFitsItsControl) {
    form.FormCreate({});
    std::vector<HWND> controls;
    EnumChildWindows(
        form.window(),
        [](HWND child, LPARAM found) {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    int measured = 0;
    for (const HWND control : controls) {
        const std::wstring kind = classOf(control);
        const std::wstring text = textOf(control);
        if ((kind != WC_BUTTONW && kind != WC_STATICW) || text.empty() ||
            text.ends_with(L"_log.txt")) {  // a path shows its end where it is too long
            continue;
        }
        RECT place{};
        GetClientRect(control, &place);
        const SIZE extent = extentOf(control);
        const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
        int room = 0;  // what the control's own parts take of its width
        if (kind == WC_BUTTONW && style == BS_AUTORADIOBUTTON) {
            room = scale(13 + 4);  // the circle and the gap after it
        } else if (kind == WC_BUTTONW && style == BS_GROUPBOX) {
            room = scale(2 * 8);  // the frame's corners
        } else if (kind == WC_BUTTONW) {
            room = scale(2 * 3);  // the button's edges
        }
        EXPECT_LE(extent.cx + room, place.right) << std::string(text.begin(), text.end());
        EXPECT_LE(extent.cy, place.bottom) << std::string(text.begin(), text.end());
        ++measured;
    }
    EXPECT_GE(measured, 10);  // the enumeration found the form's controls
}

TEST_F(Win32DpiTest, AClickOnHochladenWhereTheScaledFormPutsItUploads) {
    const auto photo = folder.path() / "a.jpg";
    test::writeJpegFile(photo, 640, 480);
    form.FormCreate({utf8PathOf(photo)});
    SetForegroundWindow(form.window());
    const HWND button = childWithText(form.window(), L"Hochladen");
    ASSERT_NE(button, nullptr);
    RECT place{};
    GetWindowRect(button, &place);
    SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    INPUT click[2]{};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    for (int i = 0; i < 200 && sent.empty(); ++i) {
        form.processPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    EXPECT_EQ(sent, std::vector<std::string>{utf8PathOf(photo)});
}

}  // namespace
}  // namespace bildheber

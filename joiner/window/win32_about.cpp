// The About box: product name, author line and two links drawn in blue with a hand cursor.
#include "product_links.h"
#include "resource_ids.h"
#include "win32_joiner_window.h"

#include <shellapi.h>

namespace {

struct AboutLinks {
    HWND web = nullptr;
    HWND mail = nullptr;
    WNDPROC webProc = nullptr;
    WNDPROC mailProc = nullptr;
    HCURSOR hand = nullptr;
};

AboutLinks aboutLinks;

LRESULT CALLBACK linkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR) {
        if (!aboutLinks.hand) aboutLinks.hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));  // IDC_HAND
        SetCursor(aboutLinks.hand);
        return TRUE;
    }
    const WNDPROC replaced = hwnd == aboutLinks.web ? aboutLinks.webProc : aboutLinks.mailProc;
    return CallWindowProcW(replaced, hwnd, message, wParam, lParam);
}

WNDPROC replaceProc(HWND link) {
    return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkProc)));
}

INT_PTR CALLBACK aboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        aboutLinks.web = GetDlgItem(hwnd, IDC_WEB_LINK);
        aboutLinks.mail = GetDlgItem(hwnd, IDC_MAIL_LINK);
        aboutLinks.webProc = replaceProc(aboutLinks.web);
        aboutLinks.mailProc = replaceProc(aboutLinks.mail);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL: EndDialog(hwnd, 0); return TRUE;
        case IDC_WEB_LINK: openLink(joinerWindow, productWebPage); return TRUE;
        case IDC_MAIL_LINK: openLink(joinerWindow, supportMailLink); return TRUE;
        }
        return FALSE;
    case WM_CLOSE: EndDialog(hwnd, 0); return TRUE;
    case WM_CTLCOLORSTATIC: {
        const HWND control = reinterpret_cast<HWND>(lParam);
        if (control != aboutLinks.web && control != aboutLinks.mail) return FALSE;
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 255));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    }
    return FALSE;
}

}  // namespace

void showAbout(JoinerWindow& window) {
    DialogBoxParamW(window.instance, MAKEINTRESOURCEW(IDD_ABOUT), window.hwnd, aboutProc, 0);
}

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <type_traits>

#include "platform/SystemProxy.h"
#include "platform/WindowsText.h"

// The user's Internet settings as WinHTTP reads them: a fixed proxy with its bypass list, or a
// configuration found by automatic detection or named by a script's address.

namespace bildheber {

namespace {

// Strings WinHTTP hands over, freed with GlobalFree.
struct GlobalStringFree {
    void operator()(wchar_t* text) const { GlobalFree(text); }
};
using WinHttpString = std::unique_ptr<wchar_t, GlobalStringFree>;

struct InternetHandleClose {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleClose>;

std::string utf8Of(const WinHttpString& text) {
    return text ? windows::utf8FromWide(text.get()) : std::string();
}

// What automatic detection or the configuration script says for the address; none for direct.
std::optional<std::string> automaticProxyFor(const std::string& host, bool detect,
                                             const WinHttpString& scriptAddress) {
    const InternetHandle session(WinHttpOpen(L"Bildheber", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        return std::nullopt;
    }
    // A network without a configuration must not hold up the upload for long.
    constexpr int kMilliseconds = 5000;
    WinHttpSetTimeouts(session.get(), kMilliseconds, kMilliseconds, kMilliseconds, kMilliseconds);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (detect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (scriptAddress) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptAddress.get();
    }
    options.fAutoLogonIfChallenged = TRUE;
    const std::wstring address = windows::wideFromUtf8("https://" + host + "/");
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session.get(), address.c_str(), &options, &info)) {
        return std::nullopt;
    }
    const WinHttpString proxies(info.lpszProxy);
    const WinHttpString bypass(info.lpszProxyBypass);
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxies ||
        bypassListCovers(utf8Of(bypass), host)) {
        return std::nullopt;
    }
    return httpsProxyOf(utf8Of(proxies));
}

}  // namespace

std::optional<std::string> systemProxyFor(const std::string& host) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) {
        return std::nullopt;
    }
    const WinHttpString scriptAddress(settings.lpszAutoConfigUrl);
    const WinHttpString proxies(settings.lpszProxy);
    const WinHttpString bypass(settings.lpszProxyBypass);
    if (settings.fAutoDetect || scriptAddress) {
        if (auto found = automaticProxyFor(host, settings.fAutoDetect != FALSE, scriptAddress)) {
            return found;
        }
    }
    if (!proxies || bypassListCovers(utf8Of(bypass), host)) {
        return std::nullopt;
    }
    return httpsProxyOf(utf8Of(proxies));
}

}  // namespace bildheber

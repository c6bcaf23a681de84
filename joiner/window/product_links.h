#pragma once
// Addresses the joiner opens through the shell: the product pages and the support mail.

inline constexpr const wchar_t* productWebPage = L"https://tandrell.example/seamwright?referrer-ver=1.3";
inline constexpr const wchar_t* productHelpPage = L"https://tandrell.example/seamwright/help?referrer-ver=1.3";
inline constexpr const wchar_t* supportMailLink = L"mailto:support@tandrell.example?subject=Seamwright 1.3";

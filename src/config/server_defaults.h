#pragma once
// Our default report server and the account every new site starts with.
#define TRELLANE_DEFAULT_SERVER_HOST "ftp.vududizir.example"
#define TRELLANE_DEFAULT_SERVER_DOMAIN "vududizir.example"

constexpr const char kDefaultServerHost[] = TRELLANE_DEFAULT_SERVER_HOST;
constexpr const char kDefaultServerDomain[] = TRELLANE_DEFAULT_SERVER_DOMAIN;
// How earlier releases spelt the same host; replaced when an account loads.
constexpr const char kOlderServerHost[] = "FTP.Vududizir.example";

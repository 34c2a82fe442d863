#pragma once
#include "text/messages.h"

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <functional>

// The language qorvctl speaks, chosen as command-line programs choose theirs:
// LANGUAGE's first language that qorvctl has, unless the locale is C; else the
// first of LC_ALL, LC_MESSAGES and LANG that is set, Spanish when it starts
// with "es" and English otherwise; with none set (as on Windows), the system's
// language. `variable` gives an environment variable's value, empty when unset.
UiLanguage commandLineLanguage(const std::function<QString(const char*)>& variable, QLocale::Language systemLanguage);
// The same, from this process's environment and system.
UiLanguage commandLineLanguage();

// Qt's command-line parser's own words (its help's headings, its --help and
// --version lines, its complaints about options) in the language qorvctl
// speaks, from qorvctl's table of texts rather than Qt's translation files,
// which a system may not have installed. Install before the parser is built.
class CommandLineTexts final : public QTranslator {
public:
    explicit CommandLineTexts(UiLanguage language) : language_(language) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    UiLanguage language_;
};

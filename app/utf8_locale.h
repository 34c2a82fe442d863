#pragma once

// Call before the Q(Core)Application is made. Where the environment names no
// locale, or one whose character set is not UTF-8, Qt 6.8 and later switch the
// character type to UTF-8 themselves but print four lines about it on standard
// error at every start, into the output of `qorvctl --help` and of every script
// that runs it. This makes the same switch quietly, through LC_CTYPE, and only
// where the user has not set LC_ALL, which would override it: whoever sets
// LC_ALL to a locale that is not UTF-8 still hears about it from Qt.
// Nothing else about the locale changes (language, numbers, dates).
void preferUtf8CharacterType();

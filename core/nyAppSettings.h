#pragma once

class QSettings;

// The program's one settings store: an INI file in the user's configuration folder, keyed by
// the application's organisation and application names. Created on first use (after those
// names are set) and kept until the process ends, when it writes pending values.
QSettings& appSettings();

-- Run by lnav at start-up: hides the column header (after the byte order mark)
-- and the rule that begin vesk.log, so that only its events are messages.
REPLACE INTO lnav_view_filters (view_name, enabled, type, language, pattern)
VALUES ('log', 1, 'out', 'regex',
        '^(?:\x{feff}?Date & Time {17}Component {7}Process {2}Process Name {4}Computer Name {3}Type {2}Message|-{27} -{15} -{8} -{15} -{15} -{5} -{73})\r?$');

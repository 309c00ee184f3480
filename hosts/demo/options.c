#include "hosts/demo/options.h"

#include <windows.h>

#include <shellapi.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char help[] =
    "PelloraDemo [option...] SOURCE...    shows up to nine files and cameras\n"
    "\n"
    "A source is a file or the address of a camera: rtsp://, rtsps://, http://, https://,\n"
    "onvif:// (a device that is asked for its streams) or file://, which is a file sent as a\n"
    "camera would. An address may hold a name and a password (onvif://NAME:PASSWORD@HOST);\n"
    "addresses are never shown or printed.\n"
    "\n"
    "  --cameras N      1 to 9 simulated cameras; they send the files given, in turn\n"
    "  --channels N     the first N channels of each address, 1 to 9 (default: channel 1)\n"
    "  --stream N       of each camera: 0 the largest picture, 1 a smaller one, 2 (default: 0)\n"
    "  --split N        panes: 1, 4 or 9 (default: as many as there are sources)\n"
    "  --size WxH       client area in pixels (default: 1280x760)\n"
    "  --once           do not start files over at their end\n"
    "  --rules          put a rule of each type on the pictures, and print what the mouse does to them\n"
    "  --seconds N      end by itself after N seconds, with 1 when nothing was shown\n"
    "  --library PATH   Pellora.dll (default: beside this program)\n"
    "  --help           this text\n"
    "\n"
    "With the mouse: click a pane to select it, double-click to show it alone and again to come back.\n"
    "Below the video: pause, one picture back and on, the position of the selected pane, sound,\n"
    "volume. The position and the volume can be dragged. A camera is live and has no position.\n"
    "The keys act on the selected pane:\n"
    "\n"
    "  space            pause, go on                +  -        faster, slower\n"
    "  left, right      10 seconds back, on         N           play, after the end too\n"
    "  down, up         one picture on, back        home        to the beginning\n"
    "  1  4  9          panes                       F, esc      full screen, back\n"
    "  C                save a capture              R           loop on, off (all panes)\n"
    "  M                sound on, off               page up, page down   volume\n"
    "  S                stop, start a camera        Q           quit\n"
    "\n"
    "With --rules:\n"
    "\n"
    "  Ctrl+1 .. Ctrl+9, Ctrl+0     draw a new rule of type 1 to 9, 10 with the mouse\n";

/** The beginnings of the addresses that the device library understands. */
static const wchar_t *const schemes[] = {L"rtsp://", L"rtsps://", L"http://", L"https://", L"onvif://", L"file://"};

/** What was given on the command line, before it is known what becomes of it. */
typedef struct {
    const wchar_t *sources[OPTIONS_MAX_SOURCES];
    int sourceCount;
    int cameras;  /**< simulated ones; 0: none */
    int channels; /**< of each address */
} Given;

/** A wide text as UTF-8, which the library's paths are in. The caller frees it. */
static char *utf8_of(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char *result = size > 0 ? malloc((size_t)size) : NULL;
    if (result != NULL)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result, size, NULL, NULL);
    return result;
}

/** Reads a whole text as a number within bounds. */
static bool number_of(const wchar_t *text, int least, int most, int *number)
{
    wchar_t *end = NULL;
    const long value = text != NULL ? wcstol(text, &end, 10) : 0;
    if (text == NULL || end == text || *end != L'\0' || value < least || value > most)
        return false;
    *number = (int)value;
    return true;
}

static bool size_of(const wchar_t *text, int *width, int *height)
{
    wchar_t *end = NULL;
    const long w = text != NULL ? wcstol(text, &end, 10) : 0;
    if (text == NULL || *end != L'x' || w < 100 || w > 16384)
        return false;
    *width = (int)w;
    return number_of(end + 1, 100, 16384, height);
}

/** A word for a message; not one that may hold a password. */
static const wchar_t *printable(const wchar_t *word)
{
    return wcschr(word, L'@') == NULL ? word : L"(not printed: it may hold a password)";
}

static bool is_address(const wchar_t *word)
{
    for (size_t i = 0; i < sizeof schemes / sizeof schemes[0]; ++i)
        if (_wcsnicmp(word, schemes[i], wcslen(schemes[i])) == 0)
            return true;
    return false;
}

/** A file as the address of a simulated camera: file:///Z:/folder/a%20clip.mp4. The caller frees it. */
static char *file_address_of(const wchar_t *path)
{
    static const char prefix[] = "file:///";
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(path, sizeof full / sizeof full[0], full, NULL);
    char *utf8 = length > 0 && length < sizeof full / sizeof full[0] ? utf8_of(full) : NULL;
    char *address = utf8 != NULL ? malloc(sizeof prefix + 3 * strlen(utf8)) : NULL;
    if (address != NULL) {
        char *end = strcpy(address, prefix) + strlen(prefix);
        for (const char *letter = utf8; *letter != '\0'; ++letter) {
            if (*letter == '\\')
                *end++ = '/';
            else if (isalnum((unsigned char)*letter) || strchr("-._~/:", *letter) != NULL)
                *end++ = *letter;
            else
                end += sprintf(end, "%%%02X", (unsigned char)*letter);
        }
        *end = '\0';
    }
    free(utf8);
    return address;
}

/** Takes one option, with its value if it has one; how many words were used, 0 for a wrong one. */
static int take_option(Options *options, Given *given, const wchar_t *word, const wchar_t *value)
{
    if (wcscmp(word, L"--once") == 0) {
        options->loop = false;
        return 1;
    }
    if (wcscmp(word, L"--rules") == 0) {
        options->rules = true;
        return 1;
    }
    if (wcscmp(word, L"--cameras") == 0)
        return number_of(value, 1, OPTIONS_MAX_SOURCES, &given->cameras) ? 2 : 0;
    if (wcscmp(word, L"--channels") == 0)
        return number_of(value, 1, OPTIONS_MAX_SOURCES, &given->channels) ? 2 : 0;
    if (wcscmp(word, L"--stream") == 0)
        return number_of(value, PELLORA_STREAM_MAIN, PELLORA_STREAM_THIRD, &options->stream) ? 2 : 0;
    if (wcscmp(word, L"--split") == 0) {
        const bool read = number_of(value, 1, 9, &options->split);
        return read && (options->split == 1 || options->split == 4 || options->split == 9) ? 2 : 0;
    }
    if (wcscmp(word, L"--size") == 0)
        return size_of(value, &options->width, &options->height) ? 2 : 0;
    if (wcscmp(word, L"--seconds") == 0)
        return number_of(value, 1, 1000000, &options->seconds) ? 2 : 0;
    if (wcscmp(word, L"--library") == 0 && value != NULL) {
        options->library = value;
        return 2;
    }
    return 0;
}

static bool take_source(Given *given, const wchar_t *word)
{
    if (!is_address(word) && GetFileAttributesW(word) == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "%ls is no file, and no address of a camera either; --help tells the forms.\n",
                printable(word));
        return false;
    }
    if (given->sourceCount == OPTIONS_MAX_SOURCES)
        fprintf(stderr, "At most %d sources can be shown; %ls is left out.\n", OPTIONS_MAX_SOURCES, printable(word));
    else
        given->sources[given->sourceCount++] = word;
    return true;
}

/** Reads the words into options and given; false, with a message, for a wrong one. */
static bool take_words(Options *options, Given *given, wchar_t **words, int count)
{
    for (int i = 1; i < count;) {
        int used = 1;
        if (wcsncmp(words[i], L"--", 2) == 0) {
            used = take_option(options, given, words[i], i + 1 < count ? words[i + 1] : NULL);
            if (used == 0) {
                fprintf(stderr, "%ls is not understood, or its value is missing or wrong; --help lists the options.\n",
                        printable(words[i]));
                return false;
            }
        } else if (!take_source(given, words[i])) {
            return false;
        }
        i += used;
    }
    return true;
}

/** Adds what one pane shows; false without memory. */
static bool add_source(Options *options, const Given *given, const wchar_t *word, int channel)
{
    Source *source = &options->sources[options->sourceCount++];
    source->camera = given->cameras > 0 || is_address(word);
    source->place = given->cameras > 0 ? file_address_of(word) : utf8_of(word);
    source->channel = channel;
    return source->place != NULL;
}

/** Makes the sources of the panes from what was given. */
static bool make_sources(Options *options, const Given *given)
{
    for (int i = 0; given->cameras > 0 && i < given->sourceCount; ++i) {
        if (is_address(given->sources[i])) {
            fputs("--cameras makes cameras of files; an address is one already, and needs no option.\n", stderr);
            return false;
        }
    }
    const int words = given->cameras > 0 ? given->cameras : given->sourceCount;
    for (int i = 0; i < words; ++i) {
        const wchar_t *word = given->sources[i % given->sourceCount];
        const int channels = is_address(word) ? given->channels : 1;
        for (int channel = 1; channel <= channels; ++channel) {
            if (options->sourceCount == OPTIONS_MAX_SOURCES) {
                fprintf(stderr, "At most %d channels can be shown; the others are left out.\n", OPTIONS_MAX_SOURCES);
                return true;
            }
            if (!add_source(options, given, word, channel))
                return false;
        }
    }
    return true;
}

static bool is_help_wanted(wchar_t **words, int count)
{
    for (int i = 1; i < count; ++i)
        if (wcscmp(words[i], L"--help") == 0)
            return true;
    return false;
}

bool options_parse(Options *options, int *exitCode)
{
    *options = (Options){.width = 1280, .height = 760, .loop = true};
    *exitCode = 2;
    int count = 0;
    /* Kept until the program ends: the options point into it. */
    wchar_t **words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == NULL)
        return false;
    if (is_help_wanted(words, count)) {
        fputs(help, stdout);
        *exitCode = 0;
        return false;
    }
    Given given = {.channels = 1};
    if (!take_words(options, &given, words, count))
        return false;
    if (given.sourceCount == 0) {
        fputs(given.cameras > 0 ? "--cameras needs files that the cameras send; --help tells more.\n" : help, stderr);
        return false;
    }
    if (!make_sources(options, &given))
        return false;
    if (options->split == 0)
        options->split = options->sourceCount == 1 ? 1 : options->sourceCount <= 4 ? 4 : 9;
    *exitCode = 0;
    return true;
}

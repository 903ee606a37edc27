// Asks Windows' GetPrivateProfileIntA about an INI file and prints each answer.
//
//   ini_probe.exe INI-PATH [QUERY-FILE]
//   ini_probe.exe --list LIST-FILE
//
// Each query line (from QUERY-FILE, or standard input) is
//   section<TAB>key<TAB>default
// where section and key may use the escapes \\ \t \n \r \xHH so that any byte can be asked for.
// One signed decimal answer is printed per query line, in order. With --list, each line of LIST-FILE
// is INI-PATH<TAB>QUERY-FILE and the answers for all of them follow each other, so that one process
// (one Wine start) can read many files. Built by the mingw preset (ini_probe.exe).
#include <windows.h>

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes field in place up to the next tab or end; returns the start of the next field or NULL.
static char* unescapeField(char* field) {
    char* out = field;
    char* in = field;
    while (*in && *in != '\t') {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        ++in;
        switch (*in) {
        case 't':
            *out++ = '\t';
            ++in;
            break;
        case 'n':
            *out++ = '\n';
            ++in;
            break;
        case 'r':
            *out++ = '\r';
            ++in;
            break;
        case 'x':
            if (hexDigit(in[1]) >= 0 && hexDigit(in[2]) >= 0) {
                *out++ = (char)(hexDigit(in[1]) * 16 + hexDigit(in[2]));
                in += 3;
                break;
            }
            fprintf(stderr, "ini_probe: bad \\x escape\n");
            exit(2);
        case '\\':
            *out++ = '\\';
            ++in;
            break;
        default:
            fprintf(stderr, "ini_probe: bad escape\n");
            exit(2);
        }
    }
    char* next = *in == '\t' ? in + 1 : NULL;
    *out = '\0';
    return next;
}

// Answers every query line of queries about the file at iniPath; false after a malformed line.
static bool answerQueries(const char* iniPath, FILE* queries) {
    static char line[1 << 20];
    while (fgets(line, sizeof line, queries)) {
        size_t length = strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            fprintf(stderr, "ini_probe: query line too long\n");
            return false;
        }
        while (length && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (!length) continue;
        char* section = line;
        char* key = unescapeField(section);
        char* fallback = key ? unescapeField(key) : NULL;
        if (!fallback) {
            fprintf(stderr, "ini_probe: want section<TAB>key<TAB>default\n");
            return false;
        }
        int defaultValue = (int)strtol(fallback, NULL, 10);
        printf("%d\n", (int)GetPrivateProfileIntA(section, key, defaultValue, iniPath));
    }
    return true;
}

static bool answerList(FILE* list) {
    static char entry[1 << 16];
    while (fgets(entry, sizeof entry, list)) {
        size_t length = strlen(entry);
        while (length && (entry[length - 1] == '\n' || entry[length - 1] == '\r'))
            entry[--length] = '\0';
        if (!length) continue;
        char* tab = strchr(entry, '\t');
        if (!tab) {
            fprintf(stderr, "ini_probe: want INI-PATH<TAB>QUERY-FILE in the list\n");
            return false;
        }
        *tab = '\0';
        FILE* queries = fopen(tab + 1, "rb");
        if (!queries) {
            fprintf(stderr, "ini_probe: cannot open %s\n", tab + 1);
            return false;
        }
        bool answered = answerQueries(entry, queries);
        fclose(queries);
        if (!answered) return false;
    }
    return true;
}

static int usage() {
    fprintf(stderr, "usage: ini_probe INI-PATH [QUERY-FILE] | ini_probe --list LIST-FILE\n");
    return 2;
}

int main(int argc, char** argv) {
    const option options[] = {{"list", required_argument, NULL, 'l'}, {NULL, 0, NULL, 0}};
    const char* listPath = NULL;
    for (int choice; (choice = getopt_long(argc, argv, "", options, NULL)) != -1;) {
        if (choice != 'l') return usage();
        listPath = optarg;
    }
    int positional = argc - optind; // INI-PATH [QUERY-FILE], or nothing after --list
    if (listPath ? positional != 0 : positional < 1 || positional > 2) return usage();
    const char* inputPath = listPath ? listPath : positional == 2 ? argv[optind + 1] : NULL;
    FILE* input = inputPath ? fopen(inputPath, "rb") : stdin;
    if (!input) {
        fprintf(stderr, "ini_probe: cannot open %s\n", inputPath);
        return 2;
    }
    bool answered = listPath ? answerList(input) : answerQueries(argv[optind], input);
    return answered ? 0 : 2;
}

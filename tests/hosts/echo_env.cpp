// Test host: prints one environment variable and its arguments, then exits
// with the code it was given.
// Usage: echo_env NAME CODE [ARG...]
// Standard output: "NAME=VALUE" or "NAME unset", then "[ARG]" per argument,
// one per line; standard error: "exit CODE".
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: echo_env NAME CODE [ARG...]\n");
        return 2;
    }
    const char* value = std::getenv(argv[1]);
    if (value)
        std::printf("%s=%s\n", argv[1], value);
    else
        std::printf("%s unset\n", argv[1]);
    for (int i = 3; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    int code = std::atoi(argv[2]);
    std::fprintf(stderr, "exit %d\n", code);
    return code;
}

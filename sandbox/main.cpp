#include <cstdio>
int main()
{
    std::puts("corvane-sandbox: not built yet");
    return 1;
}

// A program that carries the resources of tandrel.exe and nothing else.
int main() {
    return 0;
}

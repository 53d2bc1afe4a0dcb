/* A program that does nothing; the tests read the version record built into it. */
int main(void)
{
    return 0;
}

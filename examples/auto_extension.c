/* A program that links SQLite itself registers kytext on every connection
 * it opens with sqlite3_auto_extension, with no extension loading at all. */
#include <stdio.h>

#include <sqlite3.h>
#include <kytext.h>

static int print_row(void *unused, int columns, char **values, char **names)
{
    int i;
    (void)unused;
    for (i = 0; i < columns; i++)
        printf("%s = %s\n", names[i], values[i] ? values[i] : "NULL");
    return 0;
}

int main(void)
{
    sqlite3 *db;
    char *error = NULL;
    /* The entry point has the signature SQLite calls automatic extensions
     * with; sqlite3_auto_extension takes it as a plain function pointer. */
    sqlite3_auto_extension((void (*)(void))sqlite3_kytext_init);
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return 1;
    if (sqlite3_exec(db,
                     "SELECT upper('straße') AS upper, 'ǅ' LIKE 'ǆ' AS \"like\","
                     " 'Straße' = 'STRASSE' COLLATE VE1200_NOCASE AS nocase",
                     print_row, NULL, &error) != SQLITE_OK) {
        fprintf(stderr, "%s\n", error);
        sqlite3_free(error);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}

/* Where libthai's word breaker (th_brk) breaks each line of its input, and
 * whether a text is a word of its dictionary: a host tool the build runs
 * over the Thai language file, whose output the wrapping test checks the
 * launcher's Thai line ends against.
 *
 *   thai_breaks < lines.txt > breaks.txt
 *   thai_breaks --words < texts.txt > answers.txt
 *
 * Each input line (UTF-8) gives one output line: the break positions, in
 * characters from the line's start, separated by spaces; with --words, 1
 * when the line is a word of libthai's dictionary, else 0. */
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <datrie/trie.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

/* libthai's dictionary, where Debian installs it. */
#define THAI_DICTIONARY "/usr/share/libthai/thbrk.tri"

int main(int argc, char** argv) {
  setlocale(LC_ALL, "C.UTF-8");
  Trie* words = NULL;
  if (argc > 1 && strcmp(argv[1], "--words") == 0) {
    words = trie_new_from_file(THAI_DICTIONARY);
    if (!words) {
      fprintf(stderr, "thai_breaks: cannot read %s\n", THAI_DICTIONARY);
      return 1;
    }
  }
  ThBrk* breaker = th_brk_new(NULL);
  if (!breaker) {
    fprintf(stderr, "thai_breaks: libthai's dictionary is missing\n");
    return 1;
  }
  char line[65536];
  wchar_t wide[65536];
  int positions[65536];
  while (fgets(line, sizeof line, stdin)) {
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n')
      line[--length] = '\0';
    size_t count = mbstowcs(wide, line, sizeof wide / sizeof wide[0] - 1);
    if (count == (size_t)-1) {
      fprintf(stderr, "thai_breaks: input is not UTF-8\n");
      return 1;
    }
    wide[count] = L'\0';
    if (words) {
      AlphaChar key[65536];
      for (size_t i = 0; i <= count; ++i)
        key[i] = (AlphaChar)wide[i];
      printf("%d\n", trie_retrieve(words, key, NULL) ? 1 : 0);
      continue;
    }
    int found = th_brk_wc_find_breaks(breaker, wide, positions,
                                      sizeof positions / sizeof positions[0]);
    for (int i = 0; i < found; ++i)
      printf(i ? " %d" : "%d", positions[i]);
    printf("\n");
  }
  th_brk_delete(breaker);
  if (words)
    trie_free(words);
  return 0;
}

/* Where libthai's word breaker (th_brk) breaks each line of its input: a
 * host tool the build runs over the Thai language file, whose output the
 * wrapping test checks the launcher's Thai line ends against.
 *
 *   thai_breaks < lines.txt > breaks.txt
 *
 * Each input line (UTF-8) gives one output line: the break positions, in
 * characters from the line's start, separated by spaces. */
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <thai/thbrk.h>
#include <thai/thwbrk.h>

int main(void) {
  setlocale(LC_ALL, "C.UTF-8");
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
    int found = th_brk_wc_find_breaks(breaker, wide, positions,
                                      sizeof positions / sizeof positions[0]);
    for (int i = 0; i < found; ++i)
      printf(i ? " %d" : "%d", positions[i]);
    printf("\n");
  }
  th_brk_delete(breaker);
  return 0;
}

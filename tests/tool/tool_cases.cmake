# The cases of pwpoly-density from the shell (keys: run_tool_case.cmake).
# CMake strings: write \\n for the shell's \n; a value must not hold a ';'.

set(sample "\"$SOURCE/data/sample.txt\"")
set(leftHeavy "\"$SOURCE/tests/diagnostics/left_heavy_sample.txt\"")
# 200 values evenly inside [0, 1] and one at 1.5, past the rightmost leaf.
set(oneAtOnePointFive "(seq 0.0025 0.005 0.9975 && echo 1.5)")
set(nanEverywhere "^([^ \n]+ -?nan\n)+$")

# --- What the tool reads -------------------------------------------------

pwpoly_tool_case(NanTokenIsRefusedNamingItsLine
  INPUT "printf '0.1\\nnan\\n0.3\\n'"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 2: not a finite number: 'nan' \\(NaN and infinite values are not observations\\)\n$")

# strtod reads every spelling; the line count includes comments and blanks.
pwpoly_tool_case(InfinityTokensOfAnyCaseAndSignAreRefused
  INPUT "printf '# x\\n\\n0.1 0.2 -Infinity\\n'"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 3: not a finite number: '-Infinity' ")

pwpoly_tool_case(InfTokenInAFileIsRefusedNamingFileAndLine
  SETUP "printf '0.5\\nINF\\n' > \"$WORK/inf.txt\""
  ARGS "\"$WORK/inf.txt\""
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: [^\n]*/inf.txt: line 2: not a finite number: 'INF' ")

pwpoly_tool_case(NumberBeyondTheRangeOfDoubleIsRefused
  INPUT "printf '0.1\\n1e400\\n'"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 2: beyond the range of double: '1e400'\n$")

pwpoly_tool_case(WordIsNotANumber
  INPUT "printf '0.1\\n0.2 0.3x\\n'"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 2: not a number: '0.3x'\n$")

# strtod would stop at the NUL and read "0.2", hiding "0.3".
pwpoly_tool_case(NulByteInsideALineIsAnErrorNamingTheLine
  INPUT "printf '0.1\\n0.2\\0000.3\\n'"
  ARGS "--bins 1 --max-order 1 --dump-tree"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 2: contains a NUL byte \\(not a text file\\?\\)\n$")

# A stream of NUL bytes without a newline is refused at its first block,
# within a memory limit far below the stream (a line read whole would not
# fit).
pwpoly_tool_case(NulStreamWithoutNewlinesIsRefusedAtItsFirstBytes
  INPUT "head -c 1000000000 /dev/zero"
  LIMIT 100000
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 1: contains a NUL byte \\(not a text file\\?\\)\n$")

pwpoly_tool_case(LeadingByteOrderMarkIsSkipped
  INPUT "printf '\\357\\273\\2770.1\\n0.3\\n0.35\\n'"
  ARGS "--bins 4"
  STATUS 0 STDERR "^$"
  SAME_AS "printf '0.1\\n0.3\\n0.35\\n' | \"$TOOL\" --bins 4")

# Only at the start: elsewhere the mark is three bytes of a bad token,
# shown escaped so that the message stays one line of plain text.
pwpoly_tool_case(ByteOrderMarkAfterTheStartIsABadTokenShownEscaped
  INPUT "printf '0.1\\n\\357\\273\\2770.2\\033\\n'"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 2: not a number: '\\\\xEF\\\\xBB\\\\xBF0.2\\\\x1B'\n$")

# A 10 MB garbage line gives a message of a few dozen characters.
pwpoly_tool_case(LongBadTokenIsQuotedCutToAFewDozenCharacters
  INPUT "head -c 10000000 /dev/zero | tr '\\0' x"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: line 1: not a number: 'x+\\.\\.\\.' \\(10000000 bytes\\)\n$")

pwpoly_tool_case(CommentsAndBlankLinesAreSkipped
  INPUT "printf '# a sample\\n\\n  0.25 0.3  # two values\\n\\t\\r\\n0.5\\r\\n0.75#\\n'"
  ARGS "--bins 4"
  STATUS 0 STDERR "^$"
  SAME_AS "printf '0.25\\n0.3\\n0.5\\n0.75\\n' | \"$TOOL\" --bins 4")

pwpoly_tool_case(InputOfOnlyCommentsIsAnError
  INPUT "printf '# nothing\\n\\n'"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: standard input: no observations read\n$")

pwpoly_tool_case(DirectoryIsAnErrorThatSaysWhy
  ARGS "\"$SOURCE\""
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: [^\n]*: read error after line 0: Is a directory\n$")

# --- Memory: one line and status 2, wherever it runs out -----------------

pwpoly_tool_case(OutOfMemoryForTheOutputIsOneLineAndStatus2
  ARGS "--bins 2000000000 ${sample}"
  LIMIT 1000000
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: out of memory for the output points\n$")

pwpoly_tool_case(OutOfMemoryWhileReadingIsOneLineAndStatus2
  INPUT "yes 0.5"
  LIMIT 100000
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: out of memory while reading the observations\n$")

# A million observations and as many points fit in the limit; the root's
# work space for a million orders (about 300 MB) does not.
pwpoly_tool_case(OutOfMemoryWhileEstimatingIsOneLineAndStatus2
  INPUT "awk 'BEGIN { while (i < 1000000) printf \"%.7f\\n\", (i++ + 0.5) / 1000000 }'"
  ARGS "--bins 1048576 --max-order 1000000"
  LIMIT 150000
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: out of memory while estimating\n$")

# --- Values outside [0, 1] with --support none ----------------------------

pwpoly_tool_case(OneValueOutsideTheUnitIntervalMakesTheWholeEstimateNaNAndExitsWith1
  INPUT "${oneAtOnePointFive}"
  ARGS "--support none"
  STATUS 1 STDOUT "${nanEverywhere}"
  STDERR "^pwpoly-density: warning: 1 observation\\(s\\) lie outside \\[0, 1\\]: the weight \\(1 - x\\^2\\)\\^\\(-0.5\\) of such a value is NaN in every node that holds it, the root included, so their fits are NaN and so is the whole estimate \\(without --support none raw data are mapped onto \\[0, 1\\]\\)\npwpoly-density: warning: the estimate is NaN at 128 of 128 points. exit status 1 \\(--allow-nan accepts it\\)\n$")

pwpoly_tool_case(AllowNanAcceptsANaNEstimate
  INPUT "${oneAtOnePointFive}"
  ARGS "--support none --allow-nan"
  STATUS 0 STDOUT "${nanEverywhere}"
  STDERR "\npwpoly-density: warning: the estimate is NaN at 128 of 128 points\n$")

# With single-order pieces the value at 1.5 counts in the rightmost piece
# [255/256, 1] exactly as a value inside it would.
pwpoly_tool_case(ValueOutsideTheUnitIntervalInAConstantPieceCountsAsIfInside
  INPUT "${oneAtOnePointFive}"
  ARGS "--support none --max-order 1"
  STATUS 0
  STDERR "^pwpoly-density: warning: 1 observation\\(s\\) lie outside \\[0, 1\\]: they are counted in the outermost piece, a constant, as if they lay inside it \\(without --support none raw data are mapped onto \\[0, 1\\]\\)\n$"
  SAME_AS "(seq 0.0025 0.005 0.9975 && echo 0.999) | \"$TOOL\" --support none --max-order 1")

# --- --support: raw data in data units -------------------------------------

pwpoly_tool_case(SupportUnitGivesTheLibrarysValuesBitForBit
  ARGS "--support unit ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" --support none \"$SOURCE/data/sample.txt\"")

# The sample stretched onto [3, 13] and shuffled: the tool must print what an
# independent mapping (awk, in double precision) and the unit estimate give.
set(raw "awk '{ printf \"%.17g\\n\", 3 + 10 * $1 }' ${sample} | sort -g -r")
set(unitEstimate
  "x=\"$WORK/raw.txt\" && ${raw} | sort -g > \"$x\" && set -- $(awk 'NR == 1 { a = $1 } { b = $1 } END { r = b - a\n printf \"%.17g %.17g\", a - 0.05 * r, b + 0.05 * r }' \"$x\") && awk -v lo=$1 -v hi=$2 '{ printf \"%.17g\\n\", ($1 - lo) / (hi - lo) }' \"$x\" | \"$TOOL\" --support none --bins 100 | awk -v lo=$1 -v hi=$2 '{ printf \"%.17g %.17g\\n\", lo + (hi - lo) * $1, $2 / (hi - lo) }'")
pwpoly_tool_case(SupportAutoPrintsTheUnitEstimateInDataUnits
  INPUT "${raw}"
  ARGS "--support auto --bins 100"
  STATUS 0 STDERR "^$"
  SAME_AS "${unitEstimate}")

pwpoly_tool_case(SupportAsNameEqualsValueWorksLikeTwoWords
  INPUT "${raw}"
  ARGS "--support=-2,20 --bins=100"
  STATUS 0 STDERR "^$" STDOUT "^-2 "
  SAME_AS "${raw} | \"$TOOL\" --support -2 20 --bins 100")

# Equal values: a width of max(1, |a|) = 2 around them, so lo = 2 - 0.1.
pwpoly_tool_case(SupportAutoOfEqualValuesWidensByTheirMagnitude
  INPUT "printf '2\\n2\\n'"
  ARGS "--support auto --bins 2"
  STATUS 0 STDERR "^$"
  STDOUT "^1.8999999999999999 [^\n]+\n2 [^\n]+\n$")

pwpoly_tool_case(ValueOutsideAGivenSupportIsAnErrorThatCountsThem
  INPUT "printf '2\\n12\\n-1\\n4\\n'"
  ARGS "--support 0 10"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: 2 observation\\(s\\) lie outside the support \\[0, 10\\]\n$")

pwpoly_tool_case(ValuesAtTheEndsOfAGivenSupportAreInside
  INPUT "printf '0\\n10\\n5\\n'"
  ARGS "--support 0 10 --bins 2"
  STATUS 0 STDERR "^$"
  STDOUT "^0 [^\n]+\n5 [^\n]+\n$")

pwpoly_tool_case(SupportUnitRefusesValuesOutsideTheUnitInterval
  INPUT "${oneAtOnePointFive}"
  ARGS "--support unit"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: 1 observation\\(s\\) lie outside the support \\[0, 1\\]\n$")

# The support named as the other front ends name it, [0, Inf].
pwpoly_tool_case(SupportPositiveRefusesNegativeValues
  INPUT "printf '2\\n-1\\n4\\n'"
  ARGS "--support positive"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: 1 observation\\(s\\) lie outside the support \\[0, Inf\\]\n$")

pwpoly_tool_case(SupportPositiveStartsAtZero
  INPUT "printf '2\\n1\\n4\\n'"
  ARGS "--support positive --bins 2"
  STATUS 0 STDERR "^$"
  STDOUT "^0 [^\n]+\n2.1000000000000001 [^\n]+\n$")

pwpoly_tool_case(SupportPositiveNeedsAValueAboveZero
  INPUT "printf -- '-2\\n0\\n'"
  ARGS "--support positive"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --support positive needs a largest observation above 0, got 0\n$")

pwpoly_tool_case(SupportEndsInTheWrongOrderAreAnError
  INPUT "printf '2\\n'"
  ARGS "--support 3 1"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: the support must be two finite values lo < hi\n$")

pwpoly_tool_case(InfiniteSupportEndIsAnError
  INPUT "printf '2\\n'"
  ARGS "--support=0,inf"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: the support must be two finite values lo < hi\n$")

# Finite ends whose distance overflows would map every value onto 0.
pwpoly_tool_case(SupportWhoseWidthOverflowsIsAnError
  INPUT "printf '1e308\\n-1e308\\n'"
  ARGS "--support auto"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: the range of the data is too wide to map onto \\[0, 1\\] in double precision\n$")

# --- Positions and options ---------------------------------------------------

# The root's halves keep constants 16 and 2 (x 1/9): of 5 points the lower
# half takes 2 at 0 and 1/4, the upper half 3 at 1/2 + j/6.
pwpoly_tool_case(PositionsAreWhereThePiecesEvaluateForFivePoints
  ARGS "--support none --bins 5 --penalty 0 --max-order 1 ${leftHeavy}"
  STATUS 0 STDERR "^$"
  STDOUT "^0 1.7777777777777777\n0.25 1.7777777777777777\n0.5 0.22222222222222221\n0.66666666666666663 0.22222222222222221\n0.83333333333333326 0.22222222222222221\n$")

pwpoly_tool_case(NameEqualsValueWorksLikeNameValue
  ARGS "--bins=5 --penalty=0 --max-order=3 ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" --bins 5 --penalty 0 --max-order 3 \"$SOURCE/data/sample.txt\"")

pwpoly_tool_case(VersionPrintsTheProjectVersion
  ARGS "--version"
  STATUS 0 STDERR "^$"
  STDOUT "^pwpoly-density ${PROJECT_VERSION}\n$")

pwpoly_tool_case(FlagGivenAValueIsAnError
  ARGS "--dump-tree=yes ${sample}"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: option '--dump-tree' takes no value\n$")

pwpoly_tool_case(DoubleDashEndsTheOptions
  SETUP "printf '0.25\\n0.75\\n' > \"$WORK/--bins\""
  ARGS "--support none --bins 2 -- \"$WORK/--bins\""
  STATUS 0 STDERR "^$"
  STDOUT "^0 [^\n]+\n0.5 [^\n]+\n$")

pwpoly_tool_case(FullDiskIsAnErrorNotASilentlyShortOutput
  ARGS "${sample} > /dev/full"
  STATUS 2
  STDERR "^pwpoly-density: cannot write the output\n$")

# --- The default support ---------------------------------------------------

pwpoly_tool_case(WithoutSupportRawDataGetTheAutomaticSupport
  INPUT "${raw}"
  ARGS "--bins 100"
  STATUS 0 STDERR "^$" STDOUT "^2\\.63"
  SAME_AS "${raw} | \"$TOOL\" --support auto --bins 100")

# --- The fitted model: --at, --function, --shifts, --draw ------------------

# The model's density at the grid's own positions is the library's estimate
# there, bit for bit: the lines --at prints are the grid's lines. Three
# grids: a power of two, 100 points (positions not i/N) and many small pieces.
foreach(grid "unit" "unit --bins 100" "none --bins 64 --penalty 0 --max-order 4")
  string(REGEX REPLACE "[^a-z0-9]+" "_" tag "${grid}")
  pwpoly_tool_case(AtTheGridPositionsPrintsTheGridBitForBit_${tag}
    SETUP "\"$TOOL\" --support ${grid} ${sample} > \"$WORK/grid.txt\" && awk '{ print $1 }' \"$WORK/grid.txt\" > \"$WORK/at.txt\""
    ARGS "--support ${grid} --at \"$WORK/at.txt\" ${sample}"
    STATUS 0 STDERR "^$"
    SAME_AS "cat \"$WORK/grid.txt\"")
endforeach()

# What each --function gives beyond the support [0, 10] (and, for the
# quantile, at the probabilities 0 and 1 and outside [0, 1]) tells the six
# apart; a NaN that the function gives by its definition is no NaN estimate.
set(tenSupport "--support 0 10 \"$WORK/data.txt\"")
set(tenData "printf '2\\n3\\n3.5\\n4\\n6\\n7\\n' > \"$WORK/data.txt\" && printf '%s\\n' -1 11 nan > \"$WORK/at.txt\"")
foreach(row
    "pdf|^-1 0\n11 0\nnan -?nan\n$"
    "logpdf|^-1 -inf\n11 -inf\nnan -?nan\n$"
    "cdf|^-1 0\n11 1\nnan -?nan\n$"
    "survivor|^-1 1\n11 0\nnan -?nan\n$"
    "cumhazard|^-1 -?0\n11 inf\nnan -?nan\n$")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 function)
  list(GET row 1 expected)
  pwpoly_tool_case(FunctionOutsideTheSupportGivesItsLimit_${function}
    SETUP "${tenData}"
    ARGS "--function ${function} --at \"$WORK/at.txt\" ${tenSupport}"
    STATUS 0 STDERR "^$" STDOUT "${expected}")
endforeach()
pwpoly_tool_case(QuantileTakesProbabilitiesAndGivesTheSupportsEndsAt0And1
  SETUP "${tenData} && printf '0 1 1.5 -0.5\\n' > \"$WORK/p.txt\""
  ARGS "--function=quantile --at=\"$WORK/p.txt\" ${tenSupport}"
  STATUS 0 STDERR "^$" STDOUT "^0 0\n1 10\n1.5 -?nan\n-0.5 -?nan\n$")

# The points come in any layout the observations may have, and from
# standard input when the data come from a file.
pwpoly_tool_case(AtReadsItsPointsFromStandardInputInTheirOrder
  INPUT "printf '# points\\n0.75 0.25\\n\\n0.5\\n'"
  ARGS "--support unit --at - ${sample}"
  STATUS 0 STDERR "^$" STDOUT "^0.75 [^\n]+\n0.25 [^\n]+\n0.5 [^\n]+\n$")

# A grid of another function holds the model's values at the grid's positions.
pwpoly_tool_case(FunctionWithoutAtPrintsTheGridOfThatFunction
  SETUP "\"$TOOL\" --bins 64 ${sample} | awk '{ print $1 }' > \"$WORK/at.txt\""
  ARGS "--bins 64 --function cdf ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" --bins 64 --function cdf --at \"$WORK/at.txt\" \"$SOURCE/data/sample.txt\"")

pwpoly_tool_case(OneShiftIsThePlainEstimate
  ARGS "--shifts 1 ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" \"$SOURCE/data/sample.txt\"")

# The front ends' mean of shifted estimates, made from plain calls on the
# shifted data (shifted_mean.sh), bit for bit.
pwpoly_tool_case(ShiftsGiveTheMeanOfTheShiftedPlainEstimates
  ARGS "--support unit --bins 64 --shifts 5 ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "sh \"$SOURCE/tests/tool/shifted_mean.sh\" \"$TOOL\" \"$SOURCE/data/sample.txt\" 64 5 \"$WORK\"")

# 128 bins allow 16 shifts; 7 bins allow one.
pwpoly_tool_case(ShiftsBeyondAnEighthOfTheBinsAreAnError
  ARGS "--bins 128 --shifts 17 ${sample}"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --shifts must be an integer from 1 to 16 \\(max\\(1, min\\(1024, bins / 8\\)\\) for 128 bins\\)\n$")
pwpoly_tool_case(ShiftsOfFewBinsAllowOne
  ARGS "--bins 7 --shifts 2 ${sample}"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --shifts must be an integer from 1 to 1 ")

# Draws from blocks of 4096 continue one stream: the first 4097 of 5000
# draws are the 4097 draws. The support [0, 10] holds them all.
pwpoly_tool_case(DrawsAreOneStreamForTheSeedInsideTheSupport
  SETUP "${tenData}"
  ARGS "--draw 4097 --seed 12345 ${tenSupport}"
  STATUS 0 STDERR "^$" STDOUT "^([0-9](\\.[0-9]+)?(e-[0-9]+)?\n)+$"
  SAME_AS "\"$TOOL\" --draw 5000 --seed 12345 --support 0 10 \"$WORK/data.txt\" | head -n 4097")
pwpoly_tool_case(DrawsWithoutSeedUseSeedZero
  ARGS "--draw 20 ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" --draw 20 --seed 0 \"$SOURCE/data/sample.txt\"")

# --- The model's file: what it reloads to ----------------------------------

# Every function of the reloaded model, and its draws, have the bits of the
# fitted one; --model-out of the reloaded model writes the same text.
set(fitted "\"$TOOL\" --shifts 3 --bins 64 --model-out \"$WORK/model.txt\" ${sample} > /dev/null && printf '%s\\n' -0.5 0 0.1 0.25 0.5 0.9 1 2 > \"$WORK/at.txt\"")
foreach(function pdf logpdf cdf survivor cumhazard quantile)
  pwpoly_tool_case(ReloadedModelGivesTheFittedModelsBits_${function}
    SETUP "${fitted}"
    ARGS "--model-in \"$WORK/model.txt\" --model-out \"$WORK/again.txt\" --function ${function} --at \"$WORK/at.txt\""
    STATUS 0 STDERR "^$"
    SAME_AS "\"$TOOL\" --shifts 3 --bins 64 --function ${function} --at \"$WORK/at.txt\" \"$SOURCE/data/sample.txt\" && cmp \"$WORK/model.txt\" \"$WORK/again.txt\"")
endforeach()
pwpoly_tool_case(ReloadedModelDrawsTheFittedModelsDraws
  SETUP "${fitted}"
  ARGS "--model-in - --draw 100 --seed 99 < \"$WORK/model.txt\""
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" --shifts 3 --bins 64 --draw 100 --seed 99 \"$SOURCE/data/sample.txt\"")

# The grid stays the plain estimate's; the file holds a model.
pwpoly_tool_case(ModelFileIsWrittenBesideTheGrid
  ARGS "--model-out \"$WORK/model.txt\" ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" \"$SOURCE/data/sample.txt\" && \"$TOOL\" --model-in \"$WORK/model.txt\" --draw 1 > /dev/null || echo not a model")

# --- The model's errors: one line, status 2, nothing printed ---------------

pwpoly_tool_case(MalformedModelFileReportsTheLibrarysMessage
  SETUP "printf 'pwpolydensity-model 1\\nnot a model\\n' > \"$WORK/bad.txt\""
  ARGS "--model-in \"$WORK/bad.txt\" --draw 1"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --model-in: [^\n]*/bad.txt: [^\n]*line 2[^\n]*\n$")
pwpoly_tool_case(TruncatedModelFileIsMalformed
  SETUP "${fitted} && head -c 200 \"$WORK/model.txt\" > \"$WORK/cut.txt\""
  ARGS "--model-in \"$WORK/cut.txt\" --at \"$WORK/at.txt\""
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --model-in: [^\n]*/cut.txt: [^\n]+\n$")
pwpoly_tool_case(MissingModelFileIsAnErrorThatSaysWhy
  ARGS "--model-in \"$WORK/none.txt\" --draw 1"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --model-in: cannot open '[^\n]*/none.txt': No such file or directory\n$")
pwpoly_tool_case(UnwritableModelFileIsAnErrorWithNothingPrinted
  ARGS "--model-out \"$WORK/no/such/dir/model.txt\" ${sample}"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --model-out: cannot write '[^\n]*/no/such/dir/model.txt': No such file or directory\n$")

pwpoly_tool_case(PointThatIsNotANumberNamesTheFileAndLine
  SETUP "printf '0.5\\n0.6 x7\\n' > \"$WORK/at.txt\""
  ARGS "--at \"$WORK/at.txt\" ${sample}"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --at: [^\n]*/at.txt: line 2: not a number: 'x7'\n$")
pwpoly_tool_case(EmptyPointsFileIsAnError
  SETUP "printf '# none\\n' > \"$WORK/at.txt\""
  ARGS "--at \"$WORK/at.txt\" ${sample}"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --at: [^\n]*/at.txt: no points read\n$")
pwpoly_tool_case(MissingPointsFileIsAnError
  ARGS "--at \"$WORK/none.txt\" ${sample}"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --at: cannot open '[^\n]*/none.txt': No such file or directory\n$")

# Bad values and options that cannot go together: (case, arguments, message).
set(modelFile "\"$WORK/m.txt\"")
foreach(row
    "UnknownFunction|--function pdfx --at x ${sample}|--function needs pdf, logpdf, cdf, survivor, cumhazard or quantile, got 'pdfx'"
    "ZeroShifts|--shifts 0 ${sample}|--shifts needs a positive integer, got '0'"
    "ZeroDraws|--draw 0 ${sample}|--draw needs a positive integer, got '0'"
    "NegativeSeed|--draw 5 --seed -1 ${sample}|--seed needs an integer from 0 to 18446744073709551615, got '-1'"
    "SeedBeyond64Bits|--draw 5 --seed 18446744073709551616 ${sample}|--seed needs an integer from 0 to 18446744073709551615, got '18446744073709551616'"
    "SeedWithoutDraw|--seed 3 ${sample}|--seed needs --draw"
    "AtWithDraw|--at x --draw 3 ${sample}|--at and --draw cannot go together"
    "FunctionWithDraw|--function cdf --draw 3 ${sample}|--function cannot go with --draw \\(draws are values, not a function of points\\)"
    "QuantileWithoutAt|--function quantile ${sample}|--function quantile needs --at \\(the probabilities\\)"
    "AtAndDataFromStandardInput|--at -|--at -: standard input holds the data \\(give them as FILE\\)"
    "AtAndModelFromStandardInput|--at - --model-in -|--at -: standard input holds the model \\(--model-in -\\)"
    "ModelOutToStandardOutput|--model-out - ${sample}|--model-out needs a file name, not '-' \\(standard output holds the estimate\\)"
    "ModelInWithData|--model-in ${modelFile} --draw 1 ${sample}|--model-in takes the place of the data: no input FILE with it"
    "ModelInWithBins|--model-in ${modelFile} --draw 1 --bins 8|--model-in cannot go with --bins \\(the model was fitted with its own\\)"
    "ModelInWithPenalty|--model-in ${modelFile} --draw 1 --penalty 1|--model-in cannot go with --penalty "
    "ModelInWithShifts|--model-in ${modelFile} --draw 1 --shifts 2|--model-in cannot go with --shifts "
    "ModelInWithSupport|--model-in ${modelFile} --draw 1 --support unit|--model-in cannot go with --support "
    "ModelInAlone|--model-in ${modelFile}|--model-in needs --at or --draw \\(a model has no grid of its own\\)"
    "ZeroBins|--bins 0 ${sample}|--bins needs a positive integer, got '0'\n$"
    "NoOrderForTheModel|--max-order 0 --model-out x ${sample}|--max-order must be at least 1 for the model\n$"
    "NegativeResolution|--resolution -1 ${sample}|--resolution needs a finite number >= 0, got '-1'"
    "InfiniteResolution|--resolution inf ${sample}|--resolution needs a finite number >= 0, got 'inf'"
    "ResolutionWithoutSupport|--resolution 1 --support none ${sample}|--resolution cannot go with --support none "
    "ModelInWithResolution|--model-in ${modelFile} --draw 1 --resolution 1|--model-in cannot go with --resolution "
    "ZeroWindows|--windows 0 ${sample}|--windows needs auto or an integer from 1 to 1024, got '0'"
    "TooManyWindows|--windows 1025 ${sample}|--windows needs auto or an integer from 1 to 1024, got '1025'"
    "WindowsWithoutSupport|--windows 4 --support none ${sample}|--windows cannot go with --support none "
    "WindowsWithShifts|--windows 4 --shifts 2 ${sample}|--windows and --shifts cannot both be above 1\n$"
    "ModelInWithWindows|--model-in ${modelFile} --draw 1 --windows 2|--model-in cannot go with --windows "
    "UnknownAtoms|--atoms some ${sample}|--atoms needs auto or none, got 'some'\n$"
    "AtomsWithoutSupport|--atoms none --support none ${sample}|--atoms cannot go with --support none "
    "ModelInWithAtoms|--model-in ${modelFile} --draw 1 --atoms none|--model-in cannot go with --atoms "
    "UnknownTails|--tails heavy ${sample}|--tails needs auto or none, got 'heavy'\n$"
    "PenaltyWord|--penalty aic ${sample}|--penalty needs a number or cv, got 'aic'\n$"
    "PenaltyCvWithoutSupport|--penalty cv --support none ${sample}|--penalty cv cannot go with --support none "
    "TailsWithoutSupport|--tails none --support none ${sample}|--tails cannot go with --support none "
    "ModelInWithTails|--model-in ${modelFile} --draw 1 --tails none|--model-in cannot go with --tails ")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 case)
  list(GET row 1 arguments)
  list(GET row 2 message)
  pwpoly_tool_case(BadOrConflictingModelOptionIsAnError_${case}
    ARGS "${arguments}"
    STATUS 2 STDOUT "^$"
    STDERR "^pwpoly-density: ${message}")
endforeach()

# The plain call estimates any numbers (above); the model refuses what the
# estimator is not made for, in the tool's own words.
pwpoly_tool_case(ModelRefusesValuesOutsideTheUnitIntervalWithSupportNone
  INPUT "${oneAtOnePointFive}"
  ARGS "--support none --draw 1"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --support none: 1 observation\\(s\\) lie outside \\[0, 1\\], which the model refuses \\(without --support none raw data are mapped onto \\[0, 1\\]\\)\n$")
pwpoly_tool_case(ModelRefusesUnsortedDataWithSupportNone
  INPUT "printf '0.3 0.1 0.2\\n'"
  ARGS "--support none --shifts 1 --function cdf"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: --support none: observation 2 is below its predecessor, and the model needs sorted data \\(without --support none the data are sorted\\)\n$")

# --- --resolution: rounded data spread over their cells -------------------

# Each run of c equal values v becomes a + (b - a) * ((k + 0.5) / c) over
# [v - 1/2, v + 1/2]: the estimate is that of the spread values, written out.
pwpoly_tool_case(ResolutionEstimatesEachRunSpreadEvenlyOverItsCell
  INPUT "printf '3\\n1\\n3\\n3\\n2\\n'"
  ARGS "--resolution 1 --bins 64"
  STATUS 0 STDERR "^$"
  SAME_AS "printf '1\\n2\\n2.6666666666666665\\n3\\n3.3333333333333335\\n' | \"$TOOL\" --bins 64")

# The cell of 0 is cut at the hard edge: three zeros become 1/12, 1/4, 5/12.
pwpoly_tool_case(ResolutionCutsTheCellsAtTheSupportsOwnEnd
  INPUT "printf '0\\n0\\n0\\n1\\n'"
  ARGS "--support positive --resolution 1 --bins 64"
  STATUS 0 STDERR "^$"
  SAME_AS "printf '0.08333333333333333\\n0.25\\n0.4166666666666667\\n1\\n' | \"$TOOL\" --support positive --bins 64")

# 100 values on 11 integers: the comb of spikes the option is for.
set(roundedValues "seq 1 100 | awk '{ printf \"%d\\n\", int($1 / 10 + 0.5) }'")
pwpoly_tool_case(MostlyTiedDataWarnAndNameTheResolutionOption
  INPUT "${roundedValues}"
  ARGS "--bins 8"
  STATUS 0
  STDERR "^pwpoly-density: warning: 100 of 100 observations share their value with another. if the data are rounded to a step R, --resolution R spreads each value over its rounding cell\n$")
pwpoly_tool_case(TiedDataWithTheResolutionOptionGiveNoWarning
  INPUT "${roundedValues}"
  ARGS "--bins 8 --resolution 1"
  STATUS 0 STDERR "^$")

# --- --atoms: point masses at a given support's hard ends -----------------

# Three zeros and 97 values on 'positive': the zeros are an atom of mass
# 3/100 at 0 (the CDF there), quantiles up to it are 0; with --atoms none
# they are fitted (CDF 0 at 0) and the grid is the library's plain estimate.
set(zerosAndMore "(printf '0\\n0\\n0\\n' && seq 0.05 0.05 4.85)")
pwpoly_tool_case(ZerosOnPositiveAreAnAtomTheCdfJumpsBy
  SETUP "printf '0\\n0.5\\n' > \"$WORK/at.txt\""
  INPUT "${zerosAndMore}"
  ARGS "--support positive --function cdf --at \"$WORK/at.txt\""
  STATUS 0 STDERR "^$" STDOUT "^0 0.029999999999999999\n0.5 0.1[0-9]+\n$")
pwpoly_tool_case(QuantilesUpToTheAtomsMassAreItsPoint
  SETUP "printf '0.01\\n0.03\\n0.031\\n' > \"$WORK/p.txt\""
  INPUT "${zerosAndMore}"
  ARGS "--support positive --function quantile --at \"$WORK/p.txt\""
  STATUS 0 STDERR "^$" STDOUT "^0.01 0\n0.029999999999999999 0\n0.031 0.0[0-9]+\n$")
pwpoly_tool_case(AtomsNoneFitsTheZerosWithTheRest
  SETUP "printf '0\\n' > \"$WORK/at.txt\""
  INPUT "${zerosAndMore}"
  ARGS "--support positive --atoms none --function cdf --at \"$WORK/at.txt\""
  STATUS 0 STDERR "^$" STDOUT "^0 0\n$")
# The automatic support has no hard end: the zeros stay in the fit.
pwpoly_tool_case(TheAutomaticSupportSetsNoAtomApart
  SETUP "printf '0\\n' > \"$WORK/at.txt\""
  INPUT "${zerosAndMore}"
  ARGS "--function cdf --at \"$WORK/at.txt\""
  STATUS 0 STDERR "^$" STDOUT "^0 0.0[0-9]+\n$")

# --- --tails: the core of heavy-tailed data fitted apart ------------------

# 999 values in [-1, 1] and one at 10^6: one tree over the range holds the
# core in one piece as wide as the data (a flat density near 0); the core
# fitted apart gives about 0.5 at 0.
set(coreAndFarValue "(seq -0.999 0.002 0.999 && echo 1e6)")
pwpoly_tool_case(HeavyTailsAreFittedApartFromTheirCore
  SETUP "printf '0\\n' > \"$WORK/at.txt\""
  INPUT "${coreAndFarValue}"
  ARGS "--at \"$WORK/at.txt\""
  STATUS 0 STDERR "^$" STDOUT "^0 0.4[0-9]+\n$")
pwpoly_tool_case(TailsNoneFitsOneTreeOverTheRange
  SETUP "printf '0\\n' > \"$WORK/at.txt\""
  INPUT "${coreAndFarValue}"
  ARGS "--tails none --at \"$WORK/at.txt\""
  STATUS 0 STDERR "^$" STDOUT "^0 [0-9.]+e-0[4-9]\n$")

# --- --progress ------------------------------------------------------------

# The share done on standard error, standard output as without it.
pwpoly_tool_case(ProgressGoesToStandardErrorAndChangesNoOutput
  ARGS "--progress ${sample}"
  STATUS 0
  STDERR "^(\rpwpoly-density: (the plain estimate|the model|the windows) +[0-9.]+ % \\([0-9.]+ s\\))+\n$"
  SAME_AS "\"$TOOL\" \"$SOURCE/data/sample.txt\"")

# --- The other front ends' spellings and limits --------------------------

# Keywords of any case and inf as the highest order, as Octave and Python
# take them.
pwpoly_tool_case(KeywordsOfAnyCaseAndInfAreTakenAsTheOtherFrontEndsTakeThem
  ARGS "--support AUTO --max-order Inf --windows Auto --function PDF ${sample}"
  STATUS 0 STDERR "^$"
  SAME_AS "\"$TOOL\" --support auto --max-order 2147483647 \"$SOURCE/data/sample.txt\"")
# A range of subnormal width: the density's scale 1 / width would overflow.
pwpoly_tool_case(SupportOfSubnormalWidthIsAnError
  INPUT "printf '0\\n5e-324\\n'"
  STATUS 2 STDOUT "^$"
  STDERR "^pwpoly-density: the support \\[0, 5e-324\\] is narrower than the smallest normal double\n$")

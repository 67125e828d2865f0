// The decoding jobs that write a file for the general opener: the command
// lines of the component route, how each path reaches a component, the
// texts for missing components, the temporary copies, and the PC Dart
// conversion.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/core/LStringList.h"
#include "library/sound/LSoundExternalDecoders.h"
#include "tests/library/sound/DecoderStandIns.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

using soundtest::StandInPath;

// Decoding jobs are run through Process with small scripts in the place of the real decoders, and
// the tests then look at the arguments each script received, the files left behind and the errors
// reported. Recorder is the process object handed to every job: it keeps the error texts in order,
// so a test can demand an exact text or none at all. Scripts are added to a StandInPath before the
// job that needs them, and a job run without its script shows the failure route. The PC Dart job
// needs no script, so its output is checked byte by byte.
class Recorder : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

// A folder name with every character a shell reads between double quotes.
const std::string kHostile = "we\"ird`$HOME\\x";

class LSoundExternalDecoders : public soundtest::SoxScratchTest {
protected:
    LSoundExternalDecoders() : SoxScratchTest("decoders") {}

    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // Lists hidden entries as well, one per line; an empty folder gives an empty list. ls is
    // called by its full path, so the result does not depend on PATH.
    static std::vector<std::string> TempFolderEntries()
    {
        char folder[260];
        LFile::GetTempFolder(folder);
        std::vector<std::string> names;
        const std::string listing = soundtest::Output(std::string("/bin/ls -A '") + folder + "'");
        std::string line;
        for (char c : listing)
            if (c == '\n') {
                // ls ends each name with a line break, so nothing is pending after the loop.
                names.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        return names;
    }
};

TEST_F(LSoundExternalDecoders, CommandLinesFollowTheTableWithEscapedPaths)
{
    StandInPath bin(Path("bin"));
    // The scripts are empty because only the line is built here and nothing is run. Add returns
    // the full path with which the expected line must begin.
    const std::string oggdec = bin.Add("oggdec", ""), ffmpeg = bin.Add("ffmpeg", ""), mpcdec = bin.Add("mpcdec", "");
    struct Case {
        const char* input;
        // Paths stand between double quotes, so a quote or dollar sign in them gets a backslash:
        // t$1.wav becomes t\$1.wav. The order of input and output differs by component, and ".WMA"
        // finds its row despite the capitals.
        std::string line;
    } cases[] = {
        {"/m/a\"b.ogg", "\"" + oggdec + "\" -o \"/o/t\\$1.wav\" \"/m/a\\\"b.ogg\""},
        {"/m/x.WMA", "\"" + ffmpeg + "\" -i \"/m/x.WMA\" -vn -f wav \"/o/t\\$1.wav\""},
        {"/m/x.mpc", "\"" + mpcdec + "\" \"/m/x.mpc\" \"/o/t\\$1.wav\""},
    };
    Recorder process;
    for (const Case& c : cases) {
        char line[kLCommandLineSize], name[260];
        ASSERT_TRUE(LGetCommandLineDecoderLine(process, line, c.input, "/o/t$1.wav", name)) << c.input;
        EXPECT_EQ(std::string(line), c.line);
    }
    // No component is named for ".flac"; a named one may be missing; an
    // extension may have no row at all.
    char line[kLCommandLineSize], name[260];
    EXPECT_FALSE(LGetCommandLineDecoderLine(process, line, "/m/x.flac", "/o/t.wav", name));
    // Both failures return false, and the name tells them apart: empty when there is no component
    // to suggest, filled when one is known but could not be found. The two error texts of the
    // table route follow the same split.
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(LGetCommandLineDecoderLine(process, line, "/m/x.m4a", "/o/t.wav", name));
    EXPECT_STREQ(name, "faad");
    EXPECT_FALSE(LGetCommandLineDecoderLine(process, line, "/m/x.rec", "/o/t.wav", name));
    EXPECT_STREQ(name, "");
}

TEST_F(LSoundExternalDecoders, SplittingALineUndoesItsQuoting)
{
    char escaped[260];
    // The folder name holds a quote, a backquote, a dollar sign and a backslash. Splitting must
    // give back exactly the path that went in, or the component would look for another file.
    ASSERT_TRUE(LFile::EscapeFilePath(("/a/" + kHostile + "/in.ogg").c_str(), escaped));
    const std::string line = std::string("\"/bin/x\" -o \"") + escaped + "\"";
    LStringListTemplate<char> arguments;
    ASSERT_TRUE(LCommandLineSplit(line.c_str(), arguments));
    ASSERT_EQ(arguments.GetCount(), 3u);
    EXPECT_STREQ(arguments[0], "/bin/x");
    EXPECT_STREQ(arguments[1], "-o");
    EXPECT_EQ(std::string(arguments[2]), "/a/" + kHostile + "/in.ogg");
    // An unclosed quote is refused rather than closed at the end of the line, and a line of blanks
    // is refused because it names no program.
    EXPECT_FALSE(LCommandLineSplit("\"/bin/x\" \"open", arguments));
    EXPECT_FALSE(LCommandLineSplit("   ", arguments));
}

TEST_F(LSoundExternalDecoders, EachPathReachesTheComponentAsOneArgument)
{
    const std::string folder = Path(kHostile);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The space would split an unquoted path in two, and $x would vanish if a shell expanded it.
    const std::string source = folder + "/in $x.mpc", amr = folder + "/in.amr", output = folder + "/out.wav";
    std::ofstream(source) << "musepack";
    std::ofstream(amr) << "amr";
    StandInPath bin(Path("bin"));
    // The script writes to its second argument, so the decoded text turns up at output only if the
    // paths arrive whole and in this order.
    bin.Add("mpcdec", "printf decoded > \"$2\"");
    bin.Add("duveziz-amrdec", "printf raw > \"$2\"");

    Recorder process;
    LCmdLineConvertToWav table{source.c_str(), output.c_str()};
    EXPECT_EQ(Process(process, table), LProcessResultDone);
    // Comparing the whole list also catches an extra argument, not just a changed path.
    EXPECT_EQ(bin.Arguments("mpcdec"), (std::vector<std::string>{source, output}));
    EXPECT_EQ(ReadBytes(output), "decoded");

    LAMRDecode job{amr.c_str(), output.c_str()};
    EXPECT_EQ(Process(process, job), LProcessResultDone);
    EXPECT_EQ(bin.Arguments("duveziz-amrdec"), (std::vector<std::string>{amr, output}));
    EXPECT_EQ(ReadBytes(output), "raw");
    EXPECT_TRUE(process.errors.empty());
}

TEST_F(LSoundExternalDecoders, TheTableRouteNamesWhatIsMissing)
{
    StandInPath bin(Path("bin"));
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"x.ogg", "Duveziz could not locate a plug-in for files with the extension \".ogg\". Please download and "
                  "install it from https://duveziz.invalid/components"},
        {"x.flac", "Duveziz could not locate a plug-in for files with the extension \".flac\". None appears to be "
                   "available, so this file format may not be supported. See https://duveziz.invalid/components"},
    };
    for (const Case& c : cases) {
        Recorder process;
        const std::string source = Path(c.name), output = Path("out.wav");
        // The input exists, so the job can fail only for want of a component.
        std::ofstream(source) << "data";
        LCmdLineConvertToWav job{source.c_str(), output.c_str()};
        EXPECT_EQ(Process(process, job), LProcessResultFailed);
        // A new Recorder for each case makes this demand exactly one error, with no repeats.
        EXPECT_EQ(process.errors, std::vector<std::string>{c.text});
    }
}

TEST_F(LSoundExternalDecoders, ALongAACPathIsDecodedFromACopyThatKeepsItsExtension)
{
    std::string source = Path("");
    // The name is padded to make the path exactly 200 characters: after a prefix of 30 come 166
    // letters and the 4 of ".m4a".
    source += std::string(200 - source.size() - 4, 'a') + ".m4a";
    ASSERT_EQ(source.size(), 200u);
    std::ofstream(source) << "aac data";
    const std::string output = Path("out.wav");
    StandInPath bin(Path("bin"));
    // The output is the third argument and the input the fourth, so the script copies from $4 to
    // $3.
    bin.Add("faad", "/bin/cp \"$4\" \"$3\"");
    Recorder process;
    LCmdLineConvertToWav job{source.c_str(), output.c_str()};
    ASSERT_EQ(Process(process, job), LProcessResultDone);
    const std::vector<std::string> arguments = bin.Arguments("faad");
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "-d");
    EXPECT_EQ(arguments[2], output);
    // The component must be given another path than the long one, yet with the same extension, and
    // that copy must be gone once the job is done.
    EXPECT_NE(arguments[3], source);
    EXPECT_EQ(arguments[3].substr(arguments[3].size() - 4), ".m4a");
    EXPECT_EQ(ReadBytes(output), "aac data");
    EXPECT_FALSE(Exists(arguments[3]));
}

TEST_F(LSoundExternalDecoders, QCPAndRCAVOCDecodeACopyBesideWhichTheirWaveAppears)
{
    const std::string source = Path("in.dat");
    std::ofstream(source) << "coded";
    StandInPath bin(Path("bin"));
    {
        Recorder process;
        LQCPDecodeData job;
        job.source = source.c_str();
        EXPECT_EQ(Process(process, job), LProcessResultFailed); // no component yet
        EXPECT_STREQ(job.output, "");
    }
    // The two decoders name their wave differently: the first appends, so "a" gives "a.wav", while
    // the second replaces the extension, so "a.voc" gives "a.wav". Each job has to predict the
    // name its own decoder uses.
    bin.Add("duveziz-qcpdec", "/bin/cp \"$1\" \"$1.wav\"");
    bin.Add("duveziz-rcavocdec", "/bin/cp \"$2\" \"${2%.voc}.wav\"");

    Recorder process;
    LQCPDecodeData qcp;
    qcp.source = source.c_str();
    ASSERT_EQ(Process(process, qcp), LProcessResultDone);
    const std::vector<std::string> qcpArguments = bin.Arguments("duveziz-qcpdec");
    ASSERT_EQ(qcpArguments.size(), 1u);
    EXPECT_EQ(std::string(qcp.output), qcpArguments[0] + ".wav");
    EXPECT_EQ(ReadBytes(qcp.output), "coded");
    // The job deletes its copy of the input but leaves the wave, which is the result and belongs
    // to the caller.
    EXPECT_FALSE(Exists(qcpArguments[0]));

    LRCAVOCDecodeData voc;
    voc.source = source.c_str();
    ASSERT_EQ(Process(process, voc), LProcessResultDone);
    const std::vector<std::string> vocArguments = bin.Arguments("duveziz-rcavocdec");
    ASSERT_EQ(vocArguments.size(), 2u);
    EXPECT_EQ(vocArguments[0], "-w");
    ASSERT_EQ(vocArguments[1].substr(vocArguments[1].size() - 4), ".voc");
    EXPECT_EQ(std::string(voc.output), vocArguments[1].substr(0, vocArguments[1].size() - 4) + ".wav");
    EXPECT_EQ(ReadBytes(voc.output), "coded");
    EXPECT_FALSE(Exists(vocArguments[1]));
    // The waves have to go first, or the folder check below would find them.
    unlink(qcp.output);
    unlink(voc.output);
    // Nothing of the copies is left in the temporary folder.
    EXPECT_TRUE(TempFolderEntries().empty());
    EXPECT_TRUE(process.errors.empty());
}

uint32_t U32(const std::string& bytes, size_t at)
{
    // The lowest byte comes first. Each char goes through uint8_t because a signed char of 0xFF
    // would otherwise spread its sign over the higher bytes. at + 3 must lie inside the string, as
    // the index is not checked.
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}
unsigned U16(const std::string& bytes, size_t at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; }

TEST_F(LSoundExternalDecoders, PCDartDataGetsATrueSpeechWaveHeader)
{
    // No data at all must still give a complete header, and 70000 bytes need a length that does
    // not fit in 16 bits.
    for (const size_t data : {size_t(0), size_t(70000)}) {
        std::string bytes(kLPCDartHeaderBytes, 'h');
        // Neighbouring bytes differ, so data that is shifted or cut does not compare equal.
        for (size_t i = 0; i < data; ++i)
            bytes += char(i * 7);
        const std::string source = Path("in.dart"), output = Path("out.wav");
        std::ofstream(source, std::ios::binary) << bytes;
        Recorder process;
        LPCDartDecode job{source.c_str(), output.c_str()};
        ASSERT_EQ(Process(process, job), LProcessResultDone);
        const std::string wave = ReadBytes(output);
        ASSERT_EQ(wave.size(), kLPCDartWaveHeaderBytes + data);
        EXPECT_EQ(wave.substr(0, 16), "RIFF" + wave.substr(4, 4) + "WAVEfmt ");
        // The RIFF size leaves out its own first 8 bytes: the header is 12 + 8 + 50 + 8 = 78
        // bytes, so 70 + data remain.
        EXPECT_EQ(U32(wave, 4), 70 + data);
        EXPECT_EQ(U32(wave, 16), 50u);
        EXPECT_EQ(U16(wave, 20), 34u);
        EXPECT_EQ(U16(wave, 22), 1u);
        EXPECT_EQ(U32(wave, 24), 8000u);
        // 8000 samples a second in blocks of 240 samples and 32 bytes make 8000 * 32 / 240 =
        // 1066.7 bytes a second, rounded up.
        EXPECT_EQ(U32(wave, 28), 1067u);
        EXPECT_EQ(U16(wave, 32), 32u);
        EXPECT_EQ(U16(wave, 34), 1u);
        // The 32 extra bytes run from 38 to 69: two 16-bit values and 28 zeros, which puts the
        // next chunk at 70.
        EXPECT_EQ(U16(wave, 36), 32u);
        EXPECT_EQ(U16(wave, 38), 1u);
        EXPECT_EQ(U16(wave, 40), 240u);
        EXPECT_EQ(wave.substr(42, 28), std::string(28, '\0'));
        EXPECT_EQ(wave.substr(70, 4), "data");
        EXPECT_EQ(U32(wave, 74), data);
        EXPECT_EQ(wave.substr(kLPCDartWaveHeaderBytes), bytes.substr(kLPCDartHeaderBytes));
    }
}

TEST_F(LSoundExternalDecoders, APCDartJobFailsWithoutASourceHeaderOrAnOutput)
{
    const std::string shortSource = Path("short.dart"), source = Path("in.dart");
    std::ofstream(shortSource) << std::string(1000, 'h');
    // It must be at least kLPCDartHeaderBytes long, or the last case would fail for the same
    // reason as the one before it.
    std::ofstream(source) << std::string(2000, 'h');
    const std::string missing = Path("missing.dart"), output = Path("out.wav"), noFolder = Path("none/out.wav");
    struct Case {
        const char* what;
        const std::string& source;
        const std::string& output;
    } cases[] = {
        {"no source", missing, output},
        {"shorter than its header", shortSource, output},
        {"no output", source, noFolder},
    };
    for (const Case& c : cases) {
        // A file left by an earlier case would otherwise be taken for output of this one.
        unlink(output.c_str());
        Recorder process;
        LPCDartDecode job{c.source.c_str(), c.output.c_str()};
        EXPECT_EQ(Process(process, job), LProcessResultFailed) << c.what;
        EXPECT_FALSE(Exists(output)) << c.what;
        // The job fails without a text of its own, unlike the table route, so a caller has only
        // the result to go by.
        EXPECT_TRUE(process.errors.empty()) << c.what;
    }
}

} // namespace

/*
 * Runs one source program through passes 1 to 4 and checks the console echo of each pass. It also
 * checks the pass2, pass3 and pass4 record files, the constant and label tables, and the final
 * register names. The expected pass files are built with pass_record from kRows, so each row
 * describes one source line at every stage. Further tests feed short faulty programs and compare
 * the pass 4 console text from its heading on. The last test checks which pass4 records exist
 * after pass 4 stops.
 */
#include "resolve/operands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "passes_fixture.h"

namespace rovan {
namespace {

using testing::crlf;
using testing::pass_record;
using testing::read_file;
using testing::run_passes;
using testing::ScratchDir;

// One program through passes 1 to 4: every instruction class, every directive, a chain of
// NAMEREGs, constants and labels used before they are defined, and mixed case throughout.
const std::vector<std::string> kProgram = {
    "; ROVAN check program",
    "            CONSTANT max, 3f      ; used below",
    "            constant s1, 22",
    "start:      LOAD s0, max",
    "            load S1, 0a           ; mixed case",
    "            NAMEREG s5, counter",
    "            ADD counter, 01",
    "            AND sa, SB",
    "            OR s2, Max            ; defined further down",
    "            XOR s3, ff",
    "            addcy s4, s1",
    "            SUB s6, 10",
    "            SUBCY s7, limit",
    "            NAMEREG counter, total",
    "            LOAD total, s0",
    "            NAMEREG S3, xY",
    "            LOAD XY, xy",
    "",
    "loop:       INPUT s8, ( s9 )",
    "            INPUT s8, (SA)",
    "            OUTPUT s8, port",
    "            output s0, 1f",
    "            Jump nz, loop",
    "            CALL sub1             ; forward reference",
    "            JUMP 3f",
    "            call c, 40",
    "            JUMP Loop",
    "            CALL z, const",
    "Loop:       RETURN",
    "            return NC",
    "  \t  ",
    "            SR0 s0",
    "            SR1 s1",
    "            SRX s2",
    "            SRA s4",
    "            RR s6",
    "            SL0 s7",
    "            SL1 s8",
    "            SLX s9",
    "            sla Sb",
    "            RL xY",
    "const:      CONSTANT port, 05     ; label on a directive",
    "            CONSTANT Max, 80",
    "            CONSTANT limit, 7e",
    "wait:",
    "sub1:       address 3a",
    "named:      NAMEREG sF, loop",
    "            LOAD loop, FF",
    "            ADDRESS 3B            ; already there",
    "            ENABLE interrupt",
    "            disable INTERRUPT",
    "            RETURNI enable",
    "            RETURNI DISABLE       ; last",
};

// The pass 2 echo collapses spacing between fields and puts a label before a colon and one space.
// The comment follows the operands with no space. The whitespace-only source line echoes as an
// empty line.
const char* const kPass2Echo =
    "; ROVAN check program\n"
    "CONSTANT max, 3f; used below\n"
    "constant s1, 22\n"
    "start: LOAD s0, max\n"
    "load S1, 0a; mixed case\n"
    "NAMEREG s5, counter\n"
    "ADD counter, 01\n"
    "AND sa, SB\n"
    "OR s2, Max; defined further down\n"
    "XOR s3, ff\n"
    "addcy s4, s1\n"
    "SUB s6, 10\n"
    "SUBCY s7, limit\n"
    "NAMEREG counter, total\n"
    "LOAD total, s0\n"
    "NAMEREG S3, xY\n"
    "LOAD XY, xy\n"
    "loop: INPUT s8, ( s9 )\n"
    "INPUT s8, (SA)\n"
    "OUTPUT s8, port\n"
    "output s0, 1f\n"
    "Jump nz, loop\n"
    "CALL sub1; forward reference\n"
    "JUMP 3f\n"
    "call c, 40\n"
    "JUMP Loop\n"
    "CALL z, const\n"
    "Loop: RETURN\n"
    "return NC\n"
    "\n"
    "SR0 s0\n"
    "SR1 s1\n"
    "SRX s2\n"
    "SRA s4\n"
    "RR s6\n"
    "SL0 s7\n"
    "SL1 s8\n"
    "SLX s9\n"
    "sla Sb\n"
    "RL xY\n"
    "const: CONSTANT port, 05; label on a directive\n"
    "CONSTANT Max, 80\n"
    "CONSTANT limit, 7e\n"
    "wait: \n"
    "sub1: address 3a\n"
    "named: NAMEREG sF, loop\n"
    "LOAD loop, FF\n"
    "ADDRESS 3B; already there\n"
    "ENABLE interrupt\n"
    "disable INTERRUPT\n"
    "RETURNI enable\n"
    "RETURNI DISABLE; last\n";

// Pass 3 uppercases instruction names, flags, the INTERRUPT, ENABLE and DISABLE words, and the
// values of CONSTANT and ADDRESS (3f becomes 3F, 3a becomes 3A). Register names, labels and other
// operands keep their case, so JUMP 3f stays 3f.
const char* const kPass3Echo =
    "; ROVAN check program\n"
    "CONSTANT max, 3F; used below\n"
    "CONSTANT s1, 22\n"
    "start: LOAD s0, max\n"
    "LOAD S1, 0a; mixed case\n"
    "NAMEREG s5, counter\n"
    "ADD counter, 01\n"
    "AND sa, SB\n"
    "OR s2, Max; defined further down\n"
    "XOR s3, ff\n"
    "ADDCY s4, s1\n"
    "SUB s6, 10\n"
    "SUBCY s7, limit\n"
    "NAMEREG counter, total\n"
    "LOAD total, s0\n"
    "NAMEREG S3, xY\n"
    "LOAD XY, xy\n"
    "loop: INPUT s8, ( s9 )\n"
    "INPUT s8, (SA)\n"
    "OUTPUT s8, port\n"
    "OUTPUT s0, 1f\n"
    "JUMP NZ, loop\n"
    "CALL sub1; forward reference\n"
    "JUMP 3f\n"
    "CALL C, 40\n"
    "JUMP Loop\n"
    "CALL Z, const\n"
    "Loop: RETURN\n"
    "RETURN NC\n"
    "\n"
    "SR0 s0\n"
    "SR1 s1\n"
    "SRX s2\n"
    "SRA s4\n"
    "RR s6\n"
    "SL0 s7\n"
    "SL1 s8\n"
    "SLX s9\n"
    "SLA Sb\n"
    "RL xY\n"
    "const: CONSTANT port, 05; label on a directive\n"
    "CONSTANT Max, 80\n"
    "CONSTANT limit, 7E\n"
    "wait: \n"
    "sub1: ADDRESS 3A\n"
    "named: NAMEREG sF, loop\n"
    "LOAD loop, FF\n"
    "ADDRESS 3B; already there\n"
    "ENABLE INTERRUPT\n"
    "DISABLE INTERRUPT\n"
    "RETURNI ENABLE\n"
    "RETURNI DISABLE; last\n";

// Pass 4 prefixes each line with its hex address. Directives, the comment line, the blank line and
// label-only lines show the address of the next instruction. ADDRESS 3a moves the address to 3A,
// and ADDRESS 3B is accepted where the address already is 3B.
const char* const kPass4Echo =
    "00 ; ROVAN check program\n"
    "00 CONSTANT max, 3F; used below\n"
    "00 CONSTANT s1, 22\n"
    "00 start: LOAD s0, max\n"
    "01 LOAD S1, 0a; mixed case\n"
    "02 NAMEREG s5, counter\n"
    "02 ADD counter, 01\n"
    "03 AND sa, SB\n"
    "04 OR s2, Max; defined further down\n"
    "05 XOR s3, ff\n"
    "06 ADDCY s4, s1\n"
    "07 SUB s6, 10\n"
    "08 SUBCY s7, limit\n"
    "09 NAMEREG counter, total\n"
    "09 LOAD total, s0\n"
    "0A NAMEREG S3, xY\n"
    "0A LOAD XY, xy\n"
    "0B loop: INPUT s8, ( s9 )\n"
    "0C INPUT s8, (SA)\n"
    "0D OUTPUT s8, port\n"
    "0E OUTPUT s0, 1f\n"
    "0F JUMP NZ, loop\n"
    "10 CALL sub1; forward reference\n"
    "11 JUMP 3f\n"
    "12 CALL C, 40\n"
    "13 JUMP Loop\n"
    "14 CALL Z, const\n"
    "15 Loop: RETURN\n"
    "16 RETURN NC\n"
    "17 \n"
    "17 SR0 s0\n"
    "18 SR1 s1\n"
    "19 SRX s2\n"
    "1A SRA s4\n"
    "1B RR s6\n"
    "1C SL0 s7\n"
    "1D SL1 s8\n"
    "1E SLX s9\n"
    "1F SLA Sb\n"
    "20 RL xY\n"
    "21 const: CONSTANT port, 05; label on a directive\n"
    "21 CONSTANT Max, 80\n"
    "21 CONSTANT limit, 7E\n"
    "21 wait: \n"
    "3A sub1: ADDRESS 3A\n"
    "3A named: NAMEREG sF, loop\n"
    "3A LOAD loop, FF\n"
    "3B ADDRESS 3B; already there\n"
    "3B ENABLE INTERRUPT\n"
    "3C DISABLE INTERRUPT\n"
    "3D RETURNI ENABLE\n"
    "3E RETURNI DISABLE; last\n";

/// One statement as passes 2 to 4 leave it. Pass 4 writes OPERAND1 and OPERAND2 back as pass 3
/// had them unless `operand1_out` or `operand2_out` says otherwise.
struct Row {
  const char* label;
  const char* instruction;
  const char* operand1;
  const char* operand2;
  const char* comment;
  // The address that pass 3 assigns, as two uppercase hex digits.
  const char* address;
  // The first operand as pass 4 rewrites it: a register in its current spelling (S1 to s1, Sb to
  // sB, XY to xY) or a hex address uppercased.
  const char* operand1_out;
  // The resolved first operand: the current default register, a label's address (CALL sub1 gives
  // 3A), a flag, or the word itself.
  const char* op1_value;
  const char* operand2_out;
  // The resolved second operand: a constant's value, a register, a bracketed port register without
  // spaces, or the name or value as given for NAMEREG and CONSTANT.
  const char* op2_value;
};

// Marks an _out field that equals the pass 3 operand; the pass4 builder tests for it by comparing
// with nullptr.
constexpr const char* same = nullptr;

// One row per source line that reaches pass 2, in order. The empty source line has no row, while
// the whitespace-only line has one, at address 17.
const Row kRows[] = {
    {"", "", "", "", "; ROVAN check program", "00", same, "", same, ""},
    {"", "CONSTANT", "max", "3F", "; used below", "00", same, "max", same, "3F"},
    {"", "CONSTANT", "s1", "22", "", "00", same, "s1", same, "22"},
    {"start", "LOAD", "s0", "max", "", "00", same, "s0", same, "3F"},
    {"", "LOAD", "S1", "0a", "; mixed case", "01", "s1", "s1", "0A", "0A"},
    {"", "NAMEREG", "s5", "counter", "", "02", same, "s5", same, "counter"},
    {"", "ADD", "counter", "01", "", "02", same, "s5", same, "01"},
    {"", "AND", "sa", "SB", "", "03", "sA", "sA", "sB", "sB"},
    {"", "OR", "s2", "Max", "; defined further down", "04", same, "s2", same, "80"},
    {"", "XOR", "s3", "ff", "", "05", same, "s3", "FF", "FF"},
    {"", "ADDCY", "s4", "s1", "", "06", same, "s4", same, "s1"},
    {"", "SUB", "s6", "10", "", "07", same, "s6", same, "10"},
    {"", "SUBCY", "s7", "limit", "", "08", same, "s7", same, "7E"},
    {"", "NAMEREG", "counter", "total", "", "09", same, "s5", same, "total"},
    {"", "LOAD", "total", "s0", "", "09", same, "s5", same, "s0"},
    {"", "NAMEREG", "S3", "xY", "", "0A", "s3", "s3", same, "xY"},
    {"", "LOAD", "XY", "xy", "", "0A", "xY", "s3", "xY", "s3"},
    {"loop", "INPUT", "s8", "( s9 )", "", "0B", same, "s8", "(s9)", "(s9)"},
    {"", "INPUT", "s8", "(SA)", "", "0C", same, "s8", "(sA)", "(sA)"},
    {"", "OUTPUT", "s8", "port", "", "0D", same, "s8", same, "05"},
    {"", "OUTPUT", "s0", "1f", "", "0E", same, "s0", "1F", "1F"},
    {"", "JUMP", "NZ", "loop", "", "0F", same, "NZ", same, "0B"},
    {"", "CALL", "sub1", "", "; forward reference", "10", same, "3A", same, ""},
    {"", "JUMP", "3f", "", "", "11", "3F", "3F", same, ""},
    {"", "CALL", "C", "40", "", "12", same, "C", same, "40"},
    {"", "JUMP", "Loop", "", "", "13", same, "15", same, ""},
    {"", "CALL", "Z", "const", "", "14", same, "Z", same, "21"},
    {"Loop", "RETURN", "", "", "", "15", same, "", same, ""},
    {"", "RETURN", "NC", "", "", "16", same, "NC", same, ""},
    {"", "", "", "", "", "17", same, "", same, ""},
    {"", "SR0", "s0", "", "", "17", same, "s0", same, ""},
    {"", "SR1", "s1", "", "", "18", same, "s1", same, ""},
    {"", "SRX", "s2", "", "", "19", same, "s2", same, ""},
    {"", "SRA", "s4", "", "", "1A", same, "s4", same, ""},
    {"", "RR", "s6", "", "", "1B", same, "s6", same, ""},
    {"", "SL0", "s7", "", "", "1C", same, "s7", same, ""},
    {"", "SL1", "s8", "", "", "1D", same, "s8", same, ""},
    {"", "SLX", "s9", "", "", "1E", same, "s9", same, ""},
    {"", "SLA", "Sb", "", "", "1F", "sB", "sB", same, ""},
    {"", "RL", "xY", "", "", "20", same, "s3", same, ""},
    {"const", "CONSTANT", "port", "05", "; label on a directive", "21", same, "port", same, "05"},
    {"", "CONSTANT", "Max", "80", "", "21", same, "Max", same, "80"},
    {"", "CONSTANT", "limit", "7E", "", "21", same, "limit", same, "7E"},
    {"wait", "", "", "", "", "21", same, "", same, ""},
    {"sub1", "ADDRESS", "3A", "", "", "3A", same, "3A", same, ""},
    {"named", "NAMEREG", "sF", "loop", "", "3A", same, "sF", same, "loop"},
    {"", "LOAD", "loop", "FF", "", "3A", same, "sF", same, "FF"},
    {"", "ADDRESS", "3B", "", "; already there", "3B", same, "3B", same, ""},
    {"", "ENABLE", "INTERRUPT", "", "", "3B", same, "INTERRUPT", same, ""},
    {"", "DISABLE", "INTERRUPT", "", "", "3C", same, "INTERRUPT", same, ""},
    {"", "RETURNI", "ENABLE", "", "", "3D", same, "ENABLE", same, ""},
    {"", "RETURNI", "DISABLE", "", "; last", "3E", same, "DISABLE", same, ""},
};

TEST(ResolveOperands, AWholeProgramThroughPassesTwoToFour) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  // The program goes in as CRLF text, and no line may set error_flag.
  run_passes(run, crlf(kProgram), 4);
  EXPECT_FALSE(run.error_flag);

  std::string pass1_echo;
  // Pass 1 echoes each source line unchanged but skips empty lines; the whitespace-only line is
  // still echoed.
  for (const std::string& line : kProgram) {
    if (!line.empty())
      pass1_echo += line + "\n";
  }
  // Each pass prints its heading, a blank line and its echo. Every heading after the first is
  // preceded by a blank line.
  EXPECT_EQ("PASS 1 - Reading input RVN file\n\n" + pass1_echo +
                "\nPASS 2 - Testing Instructions\n\n" + kPass2Echo +
                "\nPASS 3 - Resolving addresses and line labels\n\n" + kPass3Echo +
                "\nPASS 4 - Resolving Operands\n\n" + kPass4Echo,
            console.str());

  std::string pass2, pass3, pass4;
  for (const Row& r : kRows) {
    pass2 +=
        pass_record(PassFile::pass2, {r.label, r.instruction, r.operand1, r.operand2, r.comment});
    pass3 += pass_record(PassFile::pass3,
                         {r.address, r.label, r.instruction, r.operand1, r.operand2, r.comment});
    pass4 +=
        pass_record(PassFile::pass4,
                    {r.address, r.label, r.instruction,
                     r.operand1_out != same ? r.operand1_out : r.operand1, r.op1_value,
                     r.operand2_out != same ? r.operand2_out : r.operand2, r.op2_value, r.comment});
  }
  EXPECT_EQ(pass2, read_file("pass2.dat"));
  EXPECT_EQ(pass3, read_file("pass3.dat"));
  EXPECT_EQ(pass4, read_file("pass4.dat"));
  // Constants are listed in source order with the value first. The list includes s1, a constant
  // named like a register, and both max and Max, which differ only in case.
  EXPECT_EQ(crlf({"Table of constant values and their specified constant labels.", "", "3F  max",
                  "22  s1", "05  port", "80  Max", "7E  limit"}),
            read_file("constant.txt"));
  // Labels are listed in source order with their addresses. A label on a directive takes the
  // address after that directive, so sub1 on ADDRESS 3a gets 3A. const and wait both get 21.
  EXPECT_EQ(crlf({"Table of addresses and their specified labels.", "", "00  start", "0B  loop",
                  "15  Loop", "21  const", "21  wait", "3A  sub1", "3A  named"}),
            read_file("labels.txt"));

  // NAMEREG renames in chains: s5 became counter and then total, s3 became xY, and sF became loop,
  // a name also used as a label. The other registers keep their default names.
  const std::array<std::string, 16> registers = {"s0", "s1", "s2", "xY",  "s4", "total",
                                                 "s6", "s7", "s8", "s9",  "sA", "sB",
                                                 "sC", "sD", "sE", "loop"};
  EXPECT_EQ(registers, run.registers.names);
}

// Advice printed after every invalid-register-name error.
const std::string kInvalidRegisterAdvice =
    "        Default register names are in the range 's0' to 'sF'.\n"
    "        Note that NAMEREG directive replaces the default name,\n"
    "        so check that user defined register names are consistant.\n"
    "        User defined register names are case sensitive.\n";

// Builds the full invalid-register error text, starting with the blank line that precedes every
// error.
std::string invalid_register(std::string_view name) {
  return "\nERROR - Invalid register name: " + std::string(name) + "\n" + kInvalidRegisterAdvice;
}

// Advice after a constant-value error in the second operand of a register instruction.
const std::string kAbsoluteValueAdvice =
    "        Absolute values must be specified as 2-digits hexadecimal\n"
    "        in the range '00' to 'FF'.\n"
    "        The second operand may also be a valid register name or\n"
    "        constant label. Default register names are in the range\n"
    "        's0' to 'sF'.\n"
    "        Note that NAMEREG directive replaces the default name,\n"
    "        so check that user defined register names are consistant.\n"
    "        Constant labels are defined using the CONSTANT directive.\n"
    "        All user defined labels and names are case sensitive.\n";

// Advice after a constant-value error in the port operand of INPUT or OUTPUT.
const std::string kAbsolutePortAdvice =
    "        Absolute port address must be specified as 2-digits hexadecimal\n"
    "        in the range '00' to 'FF'.\n"
    "        The second operand may also be a valid register name enclosed\n"
    "        in brackets or a constant label.\n"
    "        Default register names are in the range '(s0)' to '(sF)'.\n"
    "        Note that NAMEREG directive replaces the default name.\n"
    "        Constant labels are defined using the CONSTANT directive.\n"
    "        All user defined labels and names are case sensitive.\n";

// Advice after a bracketed port operand whose register name does not resolve.
const std::string kPortRegisterAdvice =
    "        This does not match a valid register name.\n"
    "        Default register names are in the range 's0' to 'sF'.\n"
    "        Note that NAMEREG directive replaces the default name,\n"
    "        so check that user defined register names are consistant.\n"
    "        User defined register names are case sensitive.\n";

// Advice after a JUMP or CALL target that neither matches a label nor is valid hex.
const std::string kTargetAdvice =
    "        Provide an absolute address or matching label.\n"
    "        Note that labels are case sensitive.\n"
    "        Absolute address must be in range '00' to 'FF'\n";

struct ReportCase {
  std::vector<std::string> source;
  // The expected pass 4 output after its heading, echo lines included.
  std::string console;  // pass 4 after its heading
};

TEST(ResolveOperands, ReportsTheFirstLineThatDoesNotResolve) {
  // A second operand that is neither a name nor a register is read as hex. One character gives the
  // not-2-digits error, two non-hex characters give the not-valid error with the text uppercased,
  // and three or more give the invalid-operand or invalid-port error. Spaces and tabs inside port
  // brackets are dropped in the message. A name that NAMEREG has replaced no longer resolves. A
  // target that matches no label in its case, such as Loop against loop, is reported as not
  // 2-digits.
  const ReportCase cases[] = {
      {{"SR0 x"}, "00 SR0 x\n" + invalid_register("x")},
      {{"RETURN", "RETURN", "load S10, 00", "RETURN"},
       "00 RETURN\n01 RETURN\n02 LOAD S10, 00\n" + invalid_register("S10")},
      {{"LOAD s0, 5"},
       "00 LOAD s0, 5\n\nERROR - Constant value '5' is not 2-digits.\n" + kAbsoluteValueAdvice},
      {{"XOR s0, g1"},
       "00 XOR s0, g1\n\nERROR - Constant value 'G1' is not valid.\n" + kAbsoluteValueAdvice},
      {{"LOAD s0, abc"},
       "00 LOAD s0, abc\n"
       "\nERROR - Invalid second operand: abc\n"
       "        This does not match a valid register name or\n"
       "        constant label. It is also invalid as an absolute value.\n"
       "        Default register names are in the range 's0' to 'sF'.\n"
       "        Note that NAMEREG directive replaces the default name,\n"
       "        so check that user defined register names are consistant.\n"
       "        Constant labels are defined using the CONSTANT directive.\n"
       "        Absolute values must be specified as 2-digits hexadecimal\n"
       "        in the range '00' to 'FF'.\n"
       "        All user defined labels and names are case sensitive.\n"},
      // Both operands of one line can be wrong; both are reported.
      {{"LOAD x, y"},
       "00 LOAD x, y\n" + invalid_register("x") +
           "\nERROR - Constant value 'Y' is not 2-digits.\n" + kAbsoluteValueAdvice},
      {{"INPUT s0, (s10)"},
       "00 INPUT s0, (s10)\n"
       "\nERROR - Invalid register name in second operand: (s10)\n" +
           kPortRegisterAdvice},
      {{"OUTPUT s0, (  Port\t)"},
       "00 OUTPUT s0, (  Port\t)\n"
       "\nERROR - Invalid register name in second operand: (Port)\n" +
           kPortRegisterAdvice},
      // A register without brackets is no port.
      {{"INPUT s0, s7"},
       "00 INPUT s0, s7\n\nERROR - Constant value 'S7' is not valid.\n" + kAbsolutePortAdvice},
      {{"INPUT q, 5"},
       "00 INPUT q, 5\n" + invalid_register("q") +
           "\nERROR - Constant value '5' is not 2-digits.\n" + kAbsolutePortAdvice},
      {{"output s0, 123"},
       "00 OUTPUT s0, 123\n"
       "\nERROR - Invalid port address: 123\n"
       "        This does not match a valid constant label.\n"
       "        It is also invalid as an absolute port address.\n"
       "        Constant labels are defined using the CONSTANT directive.\n"
       "        Absolute port addresses must be specified as 2-digits hexadecimal\n"
       "        in the range '00' to 'FF'.\n"
       "        The second operand may also be a valid register name enclosed\n"
       "        in brackets or a constant label.\n"
       "        Default register names are in the range '(s0)' to '(sF)'.\n"
       "        Note that NAMEREG directive replaces the default name.\n"
       "        All user defined labels and names are case sensitive.\n"},
      {{"JUMP lab.1"},
       "00 JUMP lab.1\n"
       "\nERROR - Invalid label or name: lab.1\n"
       "        Valid characters are \n"
       "        'a' to 'z', 'A' to 'Z', '0' to '9', and underscore.\n"
       "        Labels are case sensitive and must not contain spaces.\n"
       "        Correct Label or specify and absolute address in range '00' to 'FF'.\n"},
      {{"loop: JUMP Loop"},
       "00 loop: JUMP Loop\n\nERROR - Address is not 2-digits: Loop\n" + kTargetAdvice},
      {{"CALL NZ, 3g"}, "00 CALL NZ, 3g\n\nERROR - Address is not valid: 3g\n" + kTargetAdvice},
      {{"NAMEREG s5, counter", "NAMEREG s2, counter"},
       "00 NAMEREG s5, counter\n"
       "00 NAMEREG s2, counter\n"
       "\nERROR - Duplicate register name: counter\n"
       "        Name provided already matches an existing name for a register.\n"},
      // The constant comes later in the source and still conflicts.
      {{"NAMEREG s1, max", "CONSTANT max, 3F"},
       "00 NAMEREG s1, max\n"
       "\nERROR - New register name identical to constant label: max\n"
       "        Name provided already matches a named constant.\n"
       "        Note that CONSTANT directive providing identical name\n"
       "        may be located anywhere in the RVN file.\n"},
      {{"NAMEREG s5, counter", "LOAD s5, 00"},
       "00 NAMEREG s5, counter\n00 LOAD s5, 00\n" + invalid_register("s5")},
      {{"NAMEREG s5, counter", "NAMEREG counter, total", "ADD counter, 01"},
       "00 NAMEREG s5, counter\n00 NAMEREG counter, total\n00 ADD counter, 01\n" +
           invalid_register("counter")},
      {{"NAMEREG x, y", "RETURN"}, "00 NAMEREG x, y\n" + invalid_register("x")},
  };
  // The echo of passes 1 to 3 is skipped by comparing from the pass 4 heading on.
  const std::string heading = "\nPASS 4 - Resolving Operands\n\n";
  for (const ReportCase& c : cases) {
    // Each case gets a fresh folder and Run, so no files or register names carry over between
    // cases.
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    run_passes(run, crlf(c.source), 4);
    EXPECT_TRUE(run.error_flag) << c.source.back();
    const std::string text = console.str();
    const auto at = text.find(heading);
    ASSERT_NE(std::string::npos, at) << text;
    // Pass 4 stops after the first faulty line, so later lines, such as the RETURN after load S10,
    // never appear in the echo.
    EXPECT_EQ(heading + c.console, text.substr(at)) << c.source.back();
  }
}

// The faulty duplicate NAMEREG still gets its pass4 record, with an empty second value, and the
// RETURN after it gets none. The register table keeps counter for s5 and leaves s2 unchanged.
TEST(ResolveOperands, WritesTheRecordOfTheFaultyLineAndStops) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  run_passes(run, crlf({"NAMEREG s5, counter", "NAMEREG s2, counter", "RETURN"}), 4);
  EXPECT_EQ(
      pass_record(PassFile::pass4, {"00", "", "NAMEREG", "s5", "s5", "counter", "counter", ""}) +
          pass_record(PassFile::pass4, {"00", "", "NAMEREG", "s2", "s2", "counter", "", ""}),
      read_file("pass4.dat"));
  EXPECT_EQ("counter", run.registers.names[5]);
  EXPECT_EQ("s2", run.registers.names[2]);
}

}  // namespace
}  // namespace rovan

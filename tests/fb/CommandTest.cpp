/*
 * Tests the Statement and Query command classes against the database provided by DatabaseFixture,
 * whose m_db and m_tr are the connection and transaction every test uses. Text handed to the
 * commands as UTF-8 is stored as code page 932 bytes, which the tests check by casting columns to
 * OCTETS and comparing raw bytes. Further tests cover parameter parsing and binding, logic errors
 * for misuse versus DbError for database and conversion failures, numeric, date, CHAR and blob
 * conversions, reuse of prepared text, and how buffered Query rows outlive the transaction while
 * an open Statement cursor does not.
 */
#include "FbTestSupport.h"

#include "fb/DbError.h"
#include "fb/Query.h"

namespace zeruba::fb::test {
namespace {

using CommandTest = DatabaseFixture;

// U+FF5E (full-width tilde) is 0x8160 in code page 932, where the JIS table has the
// wave dash; "①" (0x8740) is an NEC special character outside JIS X 0208.
constexpr const char* kTilde = "\xEF\xBD\x9E";
// Both constants are UTF-8, the form the commands accept and return; the tests expect them back
// unchanged after storage.
constexpr const char* kCircledOne = "\xE2\x91\xA0";

TEST_F(CommandTest, TextReachesTheDatabaseAsCp932Bytes) {
    // Combines double-byte kanji, the two characters described above and single-byte half-width
    // katakana in one value.
    const std::string name = std::string("東京") + kTilde + kCircledOne + "ｶﾅ";
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, CODE, NAME) VALUES (:ID, :CODE, :NAME)");
    insert.setInt("ID", 1);
    insert.setString("CODE", std::string(kTilde) + "ｺｰﾄﾞ");
    insert.setString("NAME", name);
    insert.execute();
    EXPECT_EQ(insert.rowsAffected(), 1u);

    Query q(m_db, m_tr);
    // Casting to CHARACTER SET OCTETS returns the stored bytes without transliteration, read
    // through asBlob.
    q.add("SELECT CODE, NAME, CAST(NAME AS VARCHAR(80) CHARACTER SET OCTETS) AS NAMEBYTES FROM ITEMS");
    q.open();
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.field("NAME").asText(), name);
    EXPECT_EQ(q.field("CODE").asText(), std::string(kTilde) + "ｺｰﾄﾞ");
    // The stored bytes are the Windows code page 932 form, untouched by Firebird.
    EXPECT_EQ(q.field("NAMEBYTES").asBlob(), "\x93\x8C\x8B\x9E\x81\x60\x87\x40\xB6\xC5");
    m_tr.commit();
}

TEST_F(CommandTest, LiteralsInTheStatementTextAreStoredAsCp932Too) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    // The non-ASCII text is a literal inside the SQL rather than a parameter, so this checks that
    // the statement text itself is converted before reaching the engine.
    insert.add(std::string("INSERT INTO ITEMS (ID, CODE, NAME) VALUES (2, 'A', '整数") + kTilde + "')");
    insert.execute();
    Query q(m_db, m_tr);
    q.add("SELECT NAME, CAST(NAME AS VARCHAR(80) CHARACTER SET OCTETS) AS NAMEBYTES FROM ITEMS WHERE NAME = '整数" +
          std::string(kTilde) + "'");
    q.open();
    ASSERT_FALSE(q.atEnd()) << "a literal in a WHERE clause matches the stored text";
    EXPECT_EQ(q.field("NAMEBYTES").asBlob(), "\x90\xae\x90\x94\x81\x60");
    m_tr.commit();
}

// Firebird's SJIS_0208 knows only JIS X 0208: a CHAR value holding an NEC special
// character is stored, but the engine cannot pad it when reading it back. VARCHAR
// columns carry such characters (see above); the read error arrives as a DbError.
TEST_F(CommandTest, EngineCannotReadNecCharactersFromCharColumns) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, CODE) VALUES (1, :CODE)");
    // CODE is a CHAR column (blank padded, see CharIsTrimmedVarcharIsNot), so this stores the NEC
    // character in the column type that fails on reading.
    insert.setString("CODE", kCircledOne);
    insert.execute();
    Statement select(m_db, m_tr);
    select.add("SELECT CODE FROM ITEMS");
    try {
        select.open();
        FAIL() << "the engine read an NEC character from a CHAR column; CHAR columns may now carry them";
    } catch (const DbError& e) {
        // The primary status is the arithmetic error; the transliteration code is only one of the
        // further codes, hence hasCode instead of statusCode.
        EXPECT_EQ(e.statusCode(), status::kArithmeticError);
        EXPECT_TRUE(e.hasCode(status::kTransliterationFailed)) << e.message();
    }
    m_tr.rollback();
}

TEST_F(CommandTest, SearchesByCp932TextParameter) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, NAME) VALUES (:ID, :NAME)");
    insert.setInt("ID", 1);
    insert.setString("NAME", std::string("A") + kTilde);
    insert.execute();
    insert.setInt("ID", 2);
    insert.setString("NAME", "B");
    insert.execute();

    Query q(m_db, m_tr);
    q.add("SELECT ID FROM ITEMS WHERE NAME = :NAME");
    // The parameter is set as "name" while the SQL says :NAME, so parameter names match regardless
    // of case.
    q.setString("name", std::string("A") + kTilde);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("ID").asInt(), 1);
    m_tr.commit();
}

TEST_F(CommandTest, CharacterOutsideCp932FailsBeforeExecution) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, NAME) VALUES (:ID, :NAME)");
    insert.setInt("ID", 1);
    try {
        // Conversion happens when the value is bound, so the failure arrives here, before execute;
        // the message names the parameter and details holds the statement text.
        insert.setString("NAME", "\xED\x95\x9C"); // a Hangul syllable
        FAIL() << "a character outside code page 932 was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.statusCode(), status::kTransliterationFailed);
        EXPECT_NE(e.message().find(":NAME"), std::string::npos) << e.message();
        EXPECT_EQ(e.details(), insert.text());
    }
    // The failed setString leaves NAME unbound, and execute reports that as a logic error.
    EXPECT_THROW(insert.execute(), std::logic_error) << "NAME must still be unbound";

    Query count(m_db, m_tr);
    count.add("SELECT COUNT(*) AS N FROM ITEMS");
    count.open();
    EXPECT_EQ(count.field("N").asInt(), 0);
    m_tr.commit();
}

TEST_F(CommandTest, RepeatedNamesAndNamesInLiteralsOrComments) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, CODE, NAME) -- :IGNORED");
    insert.add("VALUES (:ID, :V, :v /* :ALSO_IGNORED */)");
    EXPECT_EQ(insert.paramNames(), (std::vector<std::string>{"ID", "V"}));
    EXPECT_THROW(insert.setInt("IGNORED", 1), std::logic_error);
    EXPECT_THROW(insert.setInt("ALSO_IGNORED", 1), std::logic_error);
    insert.setInt("ID", 7);
    // One binding serves both :V and :v, so CODE and NAME both receive "same".
    insert.setString("V", "same");
    insert.execute();

    Query q(m_db, m_tr);
    // ':ID' in quotes is a string literal and "ID" a quoted identifier; only the final :ID is a
    // parameter.
    q.add("SELECT CODE, NAME, ':ID' AS LITERAL, \"ID\" FROM ITEMS WHERE ID = :ID");
    EXPECT_EQ(q.paramNames(), std::vector<std::string>{"ID"});
    q.setInt("ID", 7);
    q.open();
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.field("CODE").asText(), "same");
    EXPECT_EQ(q.field("NAME").asText(), "same");
    EXPECT_EQ(q.field("LITERAL").asText(), ":ID");
    m_tr.commit();
}

TEST_F(CommandTest, MisuseIsALogicError) {
    Query q(m_db, m_tr);
    q.add("SELECT ID FROM ITEMS WHERE ID = :ID");
    // Here the transaction is not started and :ID is unbound; misuse raises std::logic_error, not
    // DbError.
    EXPECT_THROW(q.open(), std::logic_error) << "transaction not active";
    m_tr.start();
    EXPECT_THROW(q.open(), std::logic_error) << ":ID not bound";
    EXPECT_THROW(q.setInt("NOSUCH", 1), std::logic_error);
    q.setInt("ID", 1);
    q.open();
    EXPECT_TRUE(q.atEnd());
    // The empty result leaves no current row; unknown names and out-of-range indexes also throw
    // logic errors.
    EXPECT_THROW(q.field("ID").asInt(), std::logic_error) << "no current row";
    EXPECT_THROW(q.field("NOSUCH"), std::logic_error);
    EXPECT_THROW(q.field(5), std::logic_error);

    Statement update(m_db, m_tr);
    update.add("UPDATE ITEMS SET NAME = 'x'");
    // open is only for statements that return rows; an UPDATE goes through execute.
    EXPECT_THROW(update.open(), std::logic_error) << "open needs a statement with rows";
    m_tr.commit();
}

TEST_F(CommandTest, SqlErrorCarriesCodesAndTextButNoValues) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, NAME) VALUES (:ID, :NAME)");
    insert.setInt("ID", 1);
    insert.setString("NAME", "first");
    insert.execute();
    // Only NAME is rebound; ID keeps the value 1 from the previous execute, so the second insert
    // repeats the primary key.
    insert.setString("NAME", "secret-value");
    try {
        insert.execute();
        FAIL() << "duplicate primary key accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.statusCode(), 335544665); // unique key violation
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_EQ(e.operation(), "Command::execute");
        EXPECT_EQ(e.details(), "INSERT INTO ITEMS (ID, NAME) VALUES (:ID, :NAME)");
        // details holds the SQL text with its parameter markers, never the bound values.
        EXPECT_EQ(e.details().find("secret-value"), std::string::npos);
        EXPECT_NE(e.message().find("PRIMARY or UNIQUE KEY"), std::string::npos) << e.message();
    }

    Statement bad(m_db, m_tr);
    bad.add("SELECT NOSUCHCOLUMN FROM ITEMS");
    try {
        bad.open();
        FAIL() << "unknown column accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlCode(), -206);
        EXPECT_TRUE(e.hasCode(335544569)) << e.message(); // dynamic SQL error
        // An unknown column fails while preparing, and operation tells that apart from an
        // execution failure.
        EXPECT_EQ(e.operation(), "Command::prepare");
    }
    m_tr.rollback();
}

TEST_F(CommandTest, CurrencyValuesAreExact) {
    struct Case {
        const char* amount;
        // The last case is the smallest 64-bit integer scaled by four decimals:
        // -9223372036854775808 / 10^4.
        const char* columnText; // NUMERIC(18,4) as text keeps its four decimals
    };
    const Case cases[] = {
        {"1234567890123.4567", "1234567890123.4567"},
        {"-0.0001", "-0.0001"},
        {"0", "0.0000"},
        {"99999999999999.9999", "99999999999999.9999"},
        {"-922337203685477.5808", "-922337203685477.5808"},
    };
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, AMOUNT, RATE) VALUES (:ID, :AMOUNT, :RATE)");
    int id = 0;
    for (const Case& c : cases) {
        insert.setInt("ID", ++id);
        insert.setCurrency("AMOUNT", Currency::fromText(c.amount));
        // RATE has two decimals (scale -2 below), so 12.34 is stored without rounding.
        insert.setCurrency("RATE", Currency::fromText("12.34"));
        insert.execute();
    }
    Query q(m_db, m_tr);
    // AMOUNT * 1 makes the engine compute a value, checking that a derived column also reads back
    // exactly.
    q.add("SELECT ID, AMOUNT, RATE, AMOUNT * 1 AS SAME FROM ITEMS ORDER BY ID");
    q.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        ASSERT_FALSE(q.atEnd());
        EXPECT_EQ(q.field("AMOUNT").asCurrency(), Currency::fromText(c.amount));
        // Text keeps the column's four decimals, so "0" reads as "0.0000".
        EXPECT_EQ(q.field("AMOUNT").asText(), c.columnText);
        EXPECT_EQ(q.field("SAME").asCurrency(), Currency::fromText(c.amount));
        EXPECT_EQ(q.field("RATE").asCurrency(), Currency::fromText("12.34"));
        EXPECT_EQ(q.field("RATE").scale(), -2);
        q.next();
    }
    EXPECT_TRUE(q.atEnd());

    Query sum(m_db, m_tr);
    sum.add("SELECT SUM(AMOUNT) AS TOTAL FROM ITEMS WHERE ID <= 2");
    sum.open();
    // Rows 1 and 2 sum exactly: 1234567890123.4567 + (-0.0001) = 1234567890123.4566.
    EXPECT_EQ(sum.field("TOTAL").asCurrency(), Currency::fromText("1234567890123.4566"));
    EXPECT_EQ(sum.field("TOTAL").asText(), "1234567890123.4566");
    m_tr.commit();
}

TEST_F(CommandTest, NumbersConvertBetweenKinds) {
    m_tr.start();
    Query q(m_db, m_tr);
    q.add("SELECT CAST(2.5 AS NUMERIC(9,1)) AS HALF, CAST(-2.5 AS NUMERIC(9,1)) AS MHALF,");
    q.add("  CAST(1.234567 AS NUMERIC(18,6)) AS SIX, CAST(0.5 AS DOUBLE PRECISION) AS DBL,");
    q.add("  CAST(' 42 ' AS VARCHAR(10)) AS TXT, CAST('abc' AS VARCHAR(10)) AS BAD,");
    q.add("  CAST(3000000000 AS BIGINT) AS BIG, CAST(NULL AS INTEGER) AS NOTHING, CAST(0.1 AS FLOAT) AS FLT");
    q.add("FROM RDB$DATABASE");
    q.open();
    // asInt rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(q.field("HALF").asInt(), 3);
    EXPECT_EQ(q.field("MHALF").asInt(), -3);
    EXPECT_EQ(q.field("HALF").asText(), "2.5");
    EXPECT_DOUBLE_EQ(q.field("HALF").asDouble(), 2.5);
    // Reading six decimals as Currency rounds to four: 1.234567 becomes 1.2346.
    EXPECT_EQ(q.field("SIX").asCurrency(), Currency::fromText("1.2346"));
    EXPECT_EQ(q.field("DBL").asCurrency(), Currency::fromText("0.5"));
    // Blanks around a number in text are ignored: ' 42 ' reads as 42.
    EXPECT_EQ(q.field("TXT").asInt(), 42);
    EXPECT_EQ(q.field("BIG").asInt64(), 3000000000LL);
    EXPECT_EQ(q.field("FLT").asText(), "0.1");
    EXPECT_EQ(q.field("DBL").asText(), "0.5");
    EXPECT_TRUE(q.field("NOTHING").isNull());
    // NULL reads as 0 and "" through the typed getters; isNull distinguishes it from a real zero.
    EXPECT_EQ(q.field("NOTHING").asInt(), 0);
    EXPECT_EQ(q.field("NOTHING").asText(), "");
    try {
        q.field("BAD").asInt();
        FAIL() << "'abc' read as a number";
    } catch (const DbError& e) {
        // A failed client-side conversion has no database status, so statusCode is 0, and the
        // message names the column.
        EXPECT_EQ(e.statusCode(), 0);
        EXPECT_NE(e.message().find("BAD"), std::string::npos);
    }
    // 3000000000 is outside the 32-bit int range, so asInt throws instead of truncating.
    EXPECT_THROW(q.field("BIG").asInt(), DbError);
    m_tr.commit();
}

TEST_F(CommandTest, DatesRoundTripAndNullReadsAsZero) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, BUYDATE, STAMP) VALUES (:ID, :DAY, :STAMP)");
    insert.setInt("ID", 1);
    insert.setDate("DAY", Date::fromYmd(2024, 2, 29));
    insert.setNull("STAMP");
    insert.execute();
    insert.setInt("ID", 2);
    insert.setNull("DAY");
    insert.setDate("STAMP", Date::fromYmd(1989, 1, 8));
    insert.execute();
    insert.setInt("ID", 3);
    // A default Date has serial 0, which is bound as a real date, not as NULL.
    insert.setDate("DAY", Date());
    insert.setNull("STAMP");
    insert.execute();

    Query q(m_db, m_tr);
    q.add("SELECT ID, BUYDATE, STAMP, CAST(BUYDATE AS VARCHAR(10)) AS DAYTEXT FROM ITEMS ORDER BY ID");
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.field("BUYDATE").asDate(), Date::fromYmd(2024, 2, 29));
    // asText formats DATE as yyyy/mm/dd and TIMESTAMP with a time part; the engine's own cast in
    // DAYTEXT uses dashes, as row 3 shows.
    EXPECT_EQ(q.field("BUYDATE").asText(), "2024/02/29");
    EXPECT_EQ(q.field("DAYTEXT").asDate(), Date::fromYmd(2024, 2, 29));
    EXPECT_TRUE(q.field("STAMP").asDate().isNull());
    q.next();
    EXPECT_TRUE(q.field("BUYDATE").isNull());
    // A NULL date reads as serial 0, the same serial as 1899-12-30 in row 3, so only isNull
    // separates them.
    EXPECT_EQ(q.field("BUYDATE").asDate().serial(), 0);
    EXPECT_EQ(q.field("STAMP").asDate(), Date::fromYmd(1989, 1, 8));
    EXPECT_EQ(q.field("STAMP").asText(), "1989/01/08 00:00:00");
    q.next();
    // Serial 0 is a real day for the database: 1899-12-30.
    EXPECT_FALSE(q.field("BUYDATE").isNull());
    EXPECT_EQ(q.field("DAYTEXT").asText(), "1899-12-30");
    EXPECT_EQ(q.field("BUYDATE").asDate().serial(), 0);
    m_tr.commit();
}

TEST_F(CommandTest, CharIsTrimmedVarcharIsNot) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, CODE, NAME) VALUES (1, :CODE, :NAME)");
    // CODE is CHAR, so trailing padding is trimmed on reading but the leading blank stays; NAME is
    // VARCHAR and keeps its trailing blanks.
    insert.setString("CODE", " AB");
    insert.setString("NAME", "AB  ");
    insert.execute();
    Query q(m_db, m_tr);
    q.add("SELECT CODE, NAME FROM ITEMS");
    q.open();
    EXPECT_EQ(q.field("CODE").type(), FieldType::Text);
    EXPECT_EQ(q.field("CODE").asText(), " AB");
    EXPECT_EQ(q.field("CODE").asBlob().size(), 20u) << "CHAR(10) SJIS_0208 holds 20 bytes, blank padded";
    EXPECT_EQ(q.field("NAME").asText(), "AB  ");
    m_tr.commit();
}

TEST_F(CommandTest, BlobsRoundTrip) {
    std::string binary;
    for (int i = 0; i < 100000; ++i) {
        // i * 7 % 256 cycles through all 256 byte values because 7 and 256 share no factor, so
        // zero bytes and high bytes both occur.
        binary += static_cast<char>(i * 7 % 256);
    }
    const std::string memo = std::string("摘要") + kTilde + kCircledOne + "\r\n2行目";
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, MEMO, RAWDATA) VALUES (:ID, :MEMO, :RAW)");
    insert.setInt("ID", 1);
    insert.setBlobText("MEMO", memo);
    insert.setBlob("RAW", binary);
    insert.execute();
    insert.setInt("ID", 2);
    // Row 2 binds the text blob through setString and an empty raw blob, so both binding paths and
    // the empty case are read back.
    insert.setString("MEMO", memo);
    insert.setBlob("RAW", "");
    insert.execute();

    Query q(m_db, m_tr);
    q.add("SELECT MEMO, RAWDATA FROM ITEMS ORDER BY ID");
    q.open();
    EXPECT_EQ(q.field("MEMO").asBlobText(), memo);
    EXPECT_EQ(q.field("MEMO").asText(), memo);
    // After the four bytes of the two kanji, the next four raw bytes are the code page 932 forms
    // of kTilde and kCircledOne.
    EXPECT_EQ(q.field("MEMO").asBlob().substr(4, 4), "\x81\x60\x87\x40");
    EXPECT_EQ(q.field("RAWDATA").asBlob(), binary);
    // Sub-type 1 is Firebird's text blob.
    EXPECT_EQ(q.field("MEMO").subType(), 1);
    q.next();
    EXPECT_EQ(q.field("MEMO").asBlobText(), memo);
    EXPECT_EQ(q.field("RAWDATA").asBlob(), "");
    m_tr.commit();
}

TEST_F(CommandTest, FieldsByNameAndOptionalColumns) {
    m_tr.start();
    Query q(m_db, m_tr);
    q.add("SELECT * FROM ITEMS");
    q.open();
    // Field name lookups ignore case; fieldIndex returns -1 for an unknown or empty name instead
    // of throwing.
    EXPECT_TRUE(q.hasField("name"));
    EXPECT_TRUE(q.hasField("Buydate"));
    EXPECT_FALSE(q.hasField("EXTRA"));
    EXPECT_EQ(q.fieldNames(), (std::vector<std::string>{"ID", "CODE", "NAME", "AMOUNT", "RATE", "BUYDATE", "STAMP",
                                                        "MEMO", "RAWDATA"}));
    EXPECT_EQ(q.fieldIndex("buyDate"), 5);
    EXPECT_EQ(q.fieldIndex("EXTRA"), -1);
    EXPECT_EQ(q.fieldIndex(""), -1);
    m_tr.commit();

    // The table is altered only after m_tr has committed.
    execSql(m_db, "ALTER TABLE ITEMS ADD EXTRA INTEGER");
    m_tr.start();
    q.clear();
    q.add("SELECT * FROM ITEMS");
    q.open();
    // Clearing and adding identical text keeps the prepared statement, whose column list predates
    // EXTRA; unprepare forces a fresh prepare on the next open.
    EXPECT_FALSE(q.hasField("extra")) << "the same text keeps its prepared columns";
    q.unprepare();
    q.open();
    EXPECT_TRUE(q.hasField("extra"));
    m_tr.commit();
}

TEST_F(CommandTest, StatementIsReusedWhileTheTextIsUnchanged) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID) VALUES (:ID)");
    insert.setInt("ID", 1);
    insert.execute();
    EXPECT_TRUE(insert.isPrepared());
    insert.clear();
    insert.add("INSERT INTO ITEMS (ID)");
    // Preparation is tied to the exact text: a different text is not prepared, lines joined by add
    // form a different text even with the same words, and re-adding the original line finds it
    // prepared again.
    EXPECT_FALSE(insert.isPrepared());
    insert.add("VALUES (:ID)");
    EXPECT_FALSE(insert.isPrepared()) << "the same words on two lines are another text";
    insert.clear();
    insert.add("INSERT INTO ITEMS (ID) VALUES (:ID)");
    EXPECT_TRUE(insert.isPrepared());
    EXPECT_THROW(insert.execute(), std::logic_error) << "clear() drops the values";
    insert.setInt("ID", 2);
    insert.execute();

    Query q(m_db, m_tr);
    q.add("SELECT COUNT(*) AS N FROM ITEMS");
    q.open();
    EXPECT_EQ(q.field("N").asInt(), 2);
    m_tr.commit();
}

TEST_F(CommandTest, UnbufferedCursorEndsWithTheTransactionBufferedRowsStay) {
    m_tr.start();
    Statement insert(m_db, m_tr);
    insert.add("INSERT INTO ITEMS (ID, NAME) VALUES (:ID, :NAME)");
    for (int id = 1; id <= 3; ++id) {
        insert.setInt("ID", id);
        insert.setString("NAME", "row" + std::to_string(id));
        insert.execute();
    }
    Statement update(m_db, m_tr);
    update.add("UPDATE ITEMS SET AMOUNT = 1 WHERE ID >= :FROM");
    update.setInt("FROM", 2);
    update.execute();
    // Only ids 2 and 3 satisfy ID >= 2, so two rows are affected.
    EXPECT_EQ(update.rowsAffected(), 2u);

    Statement cursor(m_db, m_tr);
    cursor.add("SELECT ID FROM ITEMS ORDER BY ID");
    cursor.open();
    std::vector<int> seen;
    for (; !cursor.atEnd(); cursor.next()) {
        seen.push_back(cursor.field("ID").asInt());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // Reopening leaves the cursor open when the commit below runs.
    cursor.open();
    Query buffered(m_db, m_tr);
    buffered.add("SELECT NAME FROM ITEMS ORDER BY ID");
    buffered.open();
    EXPECT_EQ(buffered.recordCount(), 3);
    m_tr.commit();

    // The commit closed the unbuffered cursor, while the buffered Query still holds all three rows
    // after the transaction ended.
    EXPECT_FALSE(cursor.isOpen());
    EXPECT_TRUE(cursor.atEnd());
    ASSERT_TRUE(buffered.isOpen());
    std::vector<std::string> names;
    for (; !buffered.atEnd(); buffered.next()) {
        names.push_back(buffered.field("NAME").asText());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"row1", "row2", "row3"}));
}

TEST_F(CommandTest, ExecuteProcedureReturnsOneRow) {
    execSql(m_db, "CREATE PROCEDURE TWICE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X * 2; END");
    m_tr.start();
    Statement call(m_db, m_tr);
    call.add("EXECUTE PROCEDURE TWICE(:X)");
    call.setInt("X", 21);
    // execute on EXECUTE PROCEDURE exposes its output parameters as one current row; a SELECT run
    // through execute likewise exposes its first row.
    call.execute();
    ASSERT_FALSE(call.atEnd());
    EXPECT_EQ(call.field("Y").asInt(), 42);
    Statement select(m_db, m_tr);
    select.add("SELECT CAST(:X AS INTEGER) * 2 AS Y FROM RDB$DATABASE");
    select.setInt("X", 5);
    select.execute();
    ASSERT_FALSE(select.atEnd());
    EXPECT_EQ(select.field("Y").asInt(), 10);
    m_tr.commit();
}

} // namespace
} // namespace zeruba::fb::test

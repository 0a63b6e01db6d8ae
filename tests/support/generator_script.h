#pragma once
// A ztdb.sql in the form SQL Server's own script generators write: the existence test against
// dbo.sysobjects, SET options, GO separators, bracketed types, COLLATE, the index options and
// ON [PRIMARY] / TEXTIMAGE_ON. Shared by the sandbox's and the tool's tests.

#include <string>
#include <vector>

namespace corvane::testing {

// Enterprise Manager (SQL Server 2000) puts the key in an ALTER TABLE after CREATE TABLE; the
// later Management Studio writes it inside, with the index options, under IF NOT EXISTS.
enum class GeneratorForm
{
    EnterpriseManager,
    ManagementStudio,
};

// The script's lines (without line ends), GO lines included.
inline std::vector<std::string> generatorScriptLines(GeneratorForm form)
{
    std::vector<std::string> lines = {
        "/****** Object:  Table [dbo].[ZTDB]    Script Date: 2027/1/2 10:00:00 ******/",
        "if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[ZTDB]') and "
        "OBJECTPROPERTY(id, N'IsUserTable') = 1)",
        "drop table [dbo].[ZTDB]",
        "GO",
        "",
    };
    const std::vector<std::string> rest =
        form == GeneratorForm::EnterpriseManager
            ? std::vector<std::string>{
                  "CREATE TABLE [dbo].[ZTDB] (",
                  "\t[ztid] [int] IDENTITY (1, 1) NOT NULL ,",
                  "\t[dbname] [nvarchar] (128) COLLATE Chinese_PRC_CI_AS NULL ,",
                  "\t[ztname] [nvarchar] (128) COLLATE Chinese_PRC_CI_AS NULL ,",
                  "\t[state] [int] NOT NULL ",
                  ") ON [PRIMARY]",
                  "GO",
                  "",
                  "ALTER TABLE [dbo].[ZTDB] WITH NOCHECK ADD ",
                  "\tCONSTRAINT [PK_ZTDB] PRIMARY KEY  CLUSTERED ",
                  "\t(",
                  "\t\t[ztid]",
                  "\t)  ON [PRIMARY] ",
                  "GO",
                  "",
                  "ALTER TABLE [dbo].[ZTDB] ADD ",
                  "\tCONSTRAINT [DF_ZTDB_state] DEFAULT (0) FOR [state]",
                  "GO",
              }
            : std::vector<std::string>{
                  "SET ANSI_NULLS ON",
                  "GO",
                  "SET QUOTED_IDENTIFIER ON",
                  "GO",
                  "SET ANSI_PADDING ON",
                  "GO",
                  "IF NOT EXISTS (SELECT * FROM sys.objects WHERE object_id = "
                  "OBJECT_ID(N'[dbo].[ZTDB]') AND type in (N'U'))",
                  "BEGIN",
                  "CREATE TABLE [dbo].[ZTDB](",
                  "\t[ztid] [int] IDENTITY(1,1) NOT NULL,",
                  "\t[dbname] [nvarchar](128) COLLATE Chinese_PRC_CI_AS NULL,",
                  "\t[ztname] [nvarchar](128) COLLATE Chinese_PRC_CI_AS NULL,",
                  "\t[memo] [ntext] COLLATE Chinese_PRC_CI_AS NULL,",
                  " CONSTRAINT [PK_ZTDB] PRIMARY KEY CLUSTERED ",
                  "(",
                  "\t[ztid] ASC",
                  ")WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  = OFF, IGNORE_DUP_KEY = OFF, "
                  "ALLOW_ROW_LOCKS  = ON, ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY]",
                  ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]",
                  "END",
                  "GO",
                  "SET ANSI_PADDING OFF",
                  "GO",
              };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

// The batches between its GO lines, lines joined with CR LF as the tool joins them.
inline std::vector<std::string> generatorScriptBatches(GeneratorForm form)
{
    std::vector<std::string> batches;
    std::string current;
    for (const std::string& line : generatorScriptLines(form)) {
        if (line == "GO") {
            if (!current.empty())
                batches.push_back(current);
            current.clear();
            continue;
        }
        if (!current.empty())
            current += "\r\n";
        current += line;
    }
    if (!current.empty())
        batches.push_back(current);
    return batches;
}

} // namespace corvane::testing

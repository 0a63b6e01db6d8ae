-- The account-set template's schema: a small chart of accounts, vouchers and periods, run in
-- [quvex] by corvane-make-template before the template backup is taken.
CREATE SCHEMA gl
GO
CREATE SCHEMA cfg
GO
CREATE TABLE dbo.Account (
    AccountId int IDENTITY(1, 1) NOT NULL CONSTRAINT PK_Account PRIMARY KEY,
    Code nvarchar(40) NOT NULL,
    Name nvarchar(100) NOT NULL,
    ParentCode nvarchar(40) NULL,
    Category smallint NOT NULL,
    Direction smallint NOT NULL,
    IsLeaf bit NOT NULL DEFAULT 1
)
CREATE UNIQUE INDEX IX_Account_Code ON dbo.Account (Code)
CREATE INDEX IX_Account_ParentCode ON dbo.Account (ParentCode)

CREATE TABLE dbo.Voucher (
    VoucherId int IDENTITY(1, 1) NOT NULL CONSTRAINT PK_Voucher PRIMARY KEY,
    PeriodId int NOT NULL,
    VoucherNo int NOT NULL,
    VoucherDate datetime NOT NULL,
    Summary nvarchar(200) NULL,
    Maker nvarchar(50) NULL,
    Checked bit NOT NULL DEFAULT 0
)
CREATE UNIQUE INDEX IX_Voucher_Period_No ON dbo.Voucher (PeriodId, VoucherNo)

CREATE TABLE dbo.VoucherLine (
    VoucherId int NOT NULL,
    [LineNo] int NOT NULL,
    AccountCode nvarchar(40) NOT NULL,
    Summary nvarchar(200) NULL,
    Debit decimal(18, 2) NOT NULL DEFAULT 0,
    Credit decimal(18, 2) NOT NULL DEFAULT 0,
    CONSTRAINT PK_VoucherLine PRIMARY KEY (VoucherId, [LineNo])
)
CREATE INDEX IX_VoucherLine_Account ON dbo.VoucherLine (AccountCode)

CREATE TABLE gl.Period (
    PeriodId int NOT NULL CONSTRAINT PK_Period PRIMARY KEY,
    FiscalYear smallint NOT NULL,
    PeriodNo smallint NOT NULL,
    StartDate datetime NOT NULL,
    EndDate datetime NOT NULL,
    IsClosed bit NOT NULL DEFAULT 0
)
CREATE UNIQUE INDEX IX_Period_Year_No ON gl.Period (FiscalYear, PeriodNo)

CREATE TABLE gl.Balance (
    PeriodId int NOT NULL,
    AccountCode nvarchar(40) NOT NULL,
    OpeningDebit decimal(18, 2) NOT NULL DEFAULT 0,
    OpeningCredit decimal(18, 2) NOT NULL DEFAULT 0,
    Debit decimal(18, 2) NOT NULL DEFAULT 0,
    Credit decimal(18, 2) NOT NULL DEFAULT 0,
    CONSTRAINT PK_Balance PRIMARY KEY (PeriodId, AccountCode)
)

CREATE TABLE cfg.Setting (
    Name nvarchar(64) NOT NULL CONSTRAINT PK_Setting PRIMARY KEY,
    Value nvarchar(400) NULL
)
GO
INSERT INTO dbo.Account (Code, Name, ParentCode, Category, Direction) VALUES
    (N'1001', N'库存现金', NULL, 1, 1),
    (N'1002', N'银行存款', NULL, 1, 1),
    (N'1122', N'应收账款', NULL, 1, 1),
    (N'1403', N'原材料', NULL, 1, 1),
    (N'1601', N'固定资产', NULL, 1, 1),
    (N'2202', N'应付账款', NULL, 2, -1),
    (N'2221', N'应交税费', NULL, 2, -1),
    (N'4001', N'实收资本', NULL, 4, -1),
    (N'4103', N'本年利润', NULL, 4, -1),
    (N'6001', N'主营业务收入', NULL, 6, -1),
    (N'6401', N'主营业务成本', NULL, 6, 1),
    (N'6602', N'管理费用', NULL, 6, 1)
INSERT INTO cfg.Setting (Name, Value) VALUES
    (N'SchemaVersion', N'1'),
    (N'Currency', N'CNY'),
    (N'AccountCodeLengths', N'4-2-2')
GO

-- The demo instance: three account sets with tables in two schemas, and the registry.
CREATE DATABASE [ZT001]
GO
CREATE DATABASE [ZT002]
GO
CREATE DATABASE [演示账套2026]
GO
USE [ZT001]
GO
CREATE SCHEMA [gl]
GO
CREATE TABLE [dbo].[Account] ([AccountId] int IDENTITY(1,1) PRIMARY KEY, [Code] nvarchar(20) NOT NULL, [Name] nvarchar(100) NOT NULL)
CREATE INDEX [IX_Account_Code] ON [dbo].[Account] ([Code])
CREATE TABLE [gl].[Voucher] ([VoucherId] int IDENTITY(1,1) PRIMARY KEY, [VoucherDate] datetime NOT NULL, [Memo] nvarchar(200) NULL, [Amount] decimal(18,2) NOT NULL)
CREATE TABLE [gl].[Account] ([Id] int PRIMARY KEY, [Balance] decimal(18,2) NOT NULL)
INSERT INTO [dbo].[Account] ([Code], [Name]) VALUES (N'1001', N'库存现金'), (N'1002', N'银行存款'), (N'2202', N'应付账款')
INSERT INTO [gl].[Voucher] ([VoucherDate], [Memo], [Amount]) VALUES ('2026-12-01', N'期初余额', 1000.00), ('2026-12-15', N'收到货款', 2500.50)
GO
USE [ZT002]
GO
CREATE SCHEMA [inv]
GO
CREATE TABLE [dbo].[Customer] ([Id] int IDENTITY(1,1) PRIMARY KEY, [Name] nvarchar(100) NOT NULL)
CREATE TABLE [inv].[Stock] ([Id] int PRIMARY KEY, [Item] nvarchar(100) NOT NULL, [Quantity] int NOT NULL)
INSERT INTO [dbo].[Customer] ([Name]) VALUES (N'华东贸易有限公司'), (N'O''Neil & Partners')
GO
USE [演示账套2026]
GO
CREATE TABLE [dbo].[Ledger] ([Id] int IDENTITY(1,1) PRIMARY KEY, [Entry] nvarchar(200) NOT NULL)
GO
USE [master]
GO
CREATE TABLE [dbo].[ZTDB] ([ztid] int IDENTITY(1,1) PRIMARY KEY, [dbname] nvarchar(128) NOT NULL, [ztname] nvarchar(128) NOT NULL)
INSERT INTO [dbo].[ZTDB] ([dbname], [ztname]) VALUES (N'ZT001', N'总公司账套'), (N'ZT002', N'分公司账套'), (N'演示账套2026', N'演示账套')
GO
